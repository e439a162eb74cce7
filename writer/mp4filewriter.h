// CMp4FileWriter: "tesselmux MP4 File Writer", the MP4 writer as a DirectShow
// renderer filter. One input pin ("Input") that accepts the multiplexer's output
// type (MEDIATYPE_Stream / MEDIASUBTYPE_Mpeg4MuxStream / FORMAT_Mpeg4MuxTrackTable);
// IFileSinkFilter names the file. Each run writes what the tool writes: the MP4
// under a temporary name beside the file, renamed to it at the end of the stream
// (then EC_COMPLETE). A failure (the file cannot be written, a bad packet) is sent
// to the graph as EC_ERRORABORT and leaves no file; so does a stop before the end.
#pragma once

#include "render/muxrenderer.h"
#include "writer/mp4filesink.h"

class CMp4FileWriter : public CMuxRenderer, public IFileSinkFilter {
public:
    // The class factory's create function: the non-delegating unknown, or null.
    static CUnknown* CreateInstance(IUnknown* pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    // IFileSinkFilter and IAMFilterMiscFlags besides the filter's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFileSinkFilter. SetFileName: E_POINTER for a null name, E_INVALIDARG for an
    // empty one, VFW_E_WRONG_STATE unless stopped; the media type is ignored (the
    // file is always MP4). GetCurFile: a copy of the name (CoTaskMemAlloc; the
    // caller frees it) and, when pmt is not null, the input's media type (GUID_NULL
    // types when unconnected; the caller frees its format block); E_FAIL and a
    // null name when no name was set.
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    // Refuses to leave the stopped state without a file name
    // (0x8007007B, HRESULT_FROM_WIN32(ERROR_INVALID_NAME)). From stopped it also
    // asks the filter upstream for the multiplexer's mode: packets are written at
    // once after its queued mode and go through libavformat's interleaving queue
    // otherwise (pass-through mode, or another filter upstream), as the tool does.
    STDMETHODIMP Pause() override;

    const AMOVIESETUP_FILTER* GetSetupData() override;

private:
    explicit CMp4FileWriter(IUnknown* pUnk);
    void RunStoppedLocked() override;

    CCritSec m_csName;   // guards m_strName; taken before no other lock
    std::wstring m_strName;
    CMp4FileSink m_Sink;  // its path is set when a run starts
};
