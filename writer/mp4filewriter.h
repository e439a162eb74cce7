// CMp4FileWriter: "tesselmux MP4 File Writer", the MP4 writer as a DirectShow
// renderer filter. One input pin ("Input") that accepts the multiplexer's output
// type (MEDIATYPE_Stream / MEDIASUBTYPE_Mpeg4MuxStream / FORMAT_Mpeg4MuxTrackTable);
// IFileSinkFilter2 names the file. Each run writes what the tool writes: the MP4
// under a temporary name beside the file, renamed to it at the end of the stream
// (then EC_COMPLETE) or when the graph stops before it (the file then holds every
// packet the writer received; MP4_STOP_DISCARD removes it instead). A failure
// (the file cannot be written, a bad packet, a failure while completing at the
// stop) is sent to the graph as EC_ERRORABORT and leaves no file.
//
// IFileSinkFilter2 modes: AM_FILE_OVERWRITE (the default) replaces an existing
// file; mode 0 makes a run refuse to start over an existing file
// (HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), 0x80070050, from Pause/Run), checked as
// the run starts.
//
// IMp4WriterSettings (tesselmux/mp4filewriter.h), IMediaSeeking passed to the
// multiplexer upstream (CUpstreamSeeking), and IPersistStream for the name, mode
// and settings (writer/writerstate.h).
#pragma once

#include <functional>

#include "render/muxrenderer.h"
#include "tesselmux/mp4filewriter.h"
#include "writer/mp4filesink.h"
#include "writer/upstreamseeking.h"
#include "writer/writerstate.h"

class CMp4FileWriter : public CMuxRenderer, public IFileSinkFilter2, public IMp4WriterSettings, public IPersistStream {
public:
    // The class factory's create function: the non-delegating unknown, or null.
    static CUnknown* CreateInstance(IUnknown* pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    // IFileSinkFilter(2), IMp4WriterSettings, IPersistStream and IMediaSeeking
    // besides the renderer's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFileSinkFilter. SetFileName: E_POINTER for a null name, E_INVALIDARG for an
    // empty one, VFW_E_WRONG_STATE unless stopped; the media type is ignored (the
    // file is always MP4). GetCurFile: a copy of the name (CoTaskMemAlloc; the
    // caller frees it) and, when pmt is not null, the input's media type (GUID_NULL
    // types when unconnected; the caller frees its format block); E_FAIL and a
    // null name when no name was set.
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
    // IFileSinkFilter2. SetMode: 0 or AM_FILE_OVERWRITE (E_INVALIDARG for other
    // flags), VFW_E_WRONG_STATE unless stopped.
    STDMETHODIMP SetMode(DWORD dwFlags) override;
    STDMETHODIMP GetMode(DWORD* pdwFlags) override;

    // IMp4WriterSettings (see its header).
    STDMETHODIMP SetStopAction(DWORD action) override;
    STDMETHODIMP GetStopAction(DWORD* pAction) override;
    STDMETHODIMP SetFragmentDuration(REFERENCE_TIME tFragment) override;
    STDMETHODIMP GetFragmentDuration(REFERENCE_TIME* ptFragment) override;
    STDMETHODIMP SetFastStart(BOOL bFastStart) override;
    STDMETHODIMP GetFastStart(BOOL* pbFastStart) override;
    STDMETHODIMP SetCompositionOffsetsInMediaTimes(BOOL bOffsets) override;
    STDMETHODIMP GetCompositionOffsetsInMediaTimes(BOOL* pbOffsets) override;

    // IPersistStream. GetClassID: the writer's class id. IsDirty: S_OK when the
    // name, mode or a setting changed since the last Load or clearing Save,
    // S_FALSE otherwise. Load: VFW_E_WRONG_STATE unless stopped; the stream's
    // failure, STG_E_READFAULT when it ends early, VFW_E_INVALID_FILE_FORMAT for
    // data that is not a saved writer; on any failure nothing changes. Save: the
    // stream's failure, if any. GetSizeMax: the size Save would write now.
    STDMETHODIMP GetClassID(CLSID* pClsID) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* pStm) override;
    STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    // Refuses to leave the stopped state without a file name
    // (0x8007007B, HRESULT_FROM_WIN32(ERROR_INVALID_NAME)) or, without
    // AM_FILE_OVERWRITE, over an existing file. From stopped it also hands the
    // settings to the sink and asks the filter upstream for the multiplexer's
    // mode: packets are written at once after its queued mode and go through
    // libavformat's interleaving queue otherwise (pass-through mode, or another
    // filter upstream), as the tool does.
    STDMETHODIMP Pause() override;

    const AMOVIESETUP_FILTER* GetSetupData() override;

private:
    explicit CMp4FileWriter(IUnknown* pUnk);
    // The settings, copied under m_csSettings.
    Mp4WriterState Settings() const;
    // Runs change(settings) under m_csSettings when the filter is stopped
    // (VFW_E_WRONG_STATE otherwise) and marks the filter dirty.
    HRESULT ChangeWhileStopped(const std::function<void(Mp4WriterState&)>& change);

    mutable CCritSec m_csSettings;  // guards m_Settings and m_bDirty; taken before no other lock
    Mp4WriterState m_Settings;
    bool m_bDirty = false;
    CMp4FileSink m_Sink;  // its settings are set when a run starts
    CUpstreamSeeking m_Seeking;
};
