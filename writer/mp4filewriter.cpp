// The MP4 File Writer filter: its file, its mode and the run's start.
#include "writer/mp4filewriter.h"

#include <cstring>
#include <new>

#include "libav/libav.h"
#include "platform/comref.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"
#include "writer/registration.h"
#include "writer/writerguids.h"

namespace {
// HRESULT_FROM_WIN32(ERROR_INVALID_NAME): a run was asked for without a file name.
const HRESULT kNoFileName = static_cast<HRESULT>(0x8007007B);
// HRESULT_FROM_WIN32(ERROR_FILE_EXISTS): a run without AM_FILE_OVERWRITE found the file.
const HRESULT kFileExists = static_cast<HRESULT>(0x80070050);

// Whether packets may come out of decode order across streams: false only when
// the filter upstream is the multiplexer in its queued mode, which orders them
// (as the tool, the writer then writes each at once); true for pass-through mode
// and for any other or no upstream filter.
bool UpstreamMayReorder(IPin* pConnected) {
    if (!pConnected) return true;
    PIN_INFO info = {};
    if (FAILED(pConnected->QueryPinInfo(&info))) return true;
    const CComRef<IBaseFilter> filter(info.pFilter);  // the reference QueryPinInfo gave
    if (!filter) return true;
    BYTE bPassThrough = 1;
    CComRef<IMpeg4MuxSettings> settings;
    if (SUCCEEDED(filter->QueryInterface(IID_IMpeg4MuxSettings, settings.OutVoid())) && settings &&
        FAILED(settings->GetPassThrough(&bPassThrough)))
        bPassThrough = 1;
    return bPassThrough != 0;
}
}  // namespace

CUnknown* CMp4FileWriter::CreateInstance(IUnknown* pUnk, HRESULT* phr) {
    CMp4FileWriter* pWriter = new (std::nothrow) CMp4FileWriter(pUnk);
    if (!pWriter && phr) *phr = E_OUTOFMEMORY;
    return pWriter;
}

CMp4FileWriter::CMp4FileWriter(IUnknown* pUnk)
    : CMuxRenderer(L"tesselmux MP4 File Writer", pUnk, CLSID_TesselmuxMp4FileWriter, &m_Sink),
      m_Seeking(GetOwner(), nullptr, InputPin()) {
    // A filter has no console to write to: FFmpeg's messages are not printed (its
    // failures reach the graph as error events).
    av_log_set_level(AV_LOG_QUIET);
}

STDMETHODIMP CMp4FileWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IFileSinkFilter)) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (IsEqualGUID(riid, IID_IFileSinkFilter2)) return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMp4WriterSettings)) return GetInterface(static_cast<IMp4WriterSettings*>(this), ppv);
    if (IsEqualGUID(riid, IID_IPersistStream)) return GetInterface(static_cast<IPersistStream*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMediaSeeking)) return m_Seeking.NonDelegatingQueryInterface(riid, ppv);
    return CMuxRenderer::NonDelegatingQueryInterface(riid, ppv);
}

Mp4WriterState CMp4FileWriter::Settings() const {
    CAutoLock lock(&m_csSettings);
    return m_Settings;
}

HRESULT CMp4FileWriter::ChangeWhileStopped(const std::function<void(Mp4WriterState&)>& change) {
    if (!IsStopped()) return VFW_E_WRONG_STATE;
    CAutoLock lock(&m_csSettings);
    change(m_Settings);
    m_bDirty = true;
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* /*pmt*/) {
    if (!pszFileName) return E_POINTER;
    if (!*pszFileName) return E_INVALIDARG;
    const std::wstring name = pszFileName;
    return ChangeWhileStopped([&](Mp4WriterState& s) { s.name = name; });
}

STDMETHODIMP CMp4FileWriter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    if (!ppszFileName) return E_POINTER;
    *ppszFileName = nullptr;
    const std::wstring name = Settings().name;
    if (name.empty()) return E_FAIL;
    if (pmt) {
        std::memset(pmt, 0, sizeof(*pmt));
        HRESULT hr = InputPin()->ConnectionMediaType(pmt);
        if (hr == VFW_E_NOT_CONNECTED) std::memset(pmt, 0, sizeof(*pmt));
        else if (FAILED(hr)) return hr;
    }
    const size_t cb = (name.size() + 1) * sizeof(WCHAR);
    *ppszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(cb));
    if (!*ppszFileName) {
        if (pmt && pmt->pbFormat) CoTaskMemFree(pmt->pbFormat), pmt->pbFormat = nullptr;
        return E_OUTOFMEMORY;
    }
    std::memcpy(*ppszFileName, name.c_str(), cb);
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::SetMode(DWORD dwFlags) {
    if ((dwFlags & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) != 0) return E_INVALIDARG;
    return ChangeWhileStopped([&](Mp4WriterState& s) { s.mode = dwFlags; });
}

STDMETHODIMP CMp4FileWriter::GetMode(DWORD* pdwFlags) {
    if (!pdwFlags) return E_POINTER;
    *pdwFlags = Settings().mode;
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::Pause() {
    if (IsStopped()) {
        const Mp4WriterState settings = Settings();
        if (settings.name.empty()) return kNoFileName;
        const std::string path = Narrow(settings.name);
        if (!(settings.mode & AM_FILE_OVERWRITE) && KindOfFile(path) != FileKind::Missing) return kFileExists;
        // No sample arrives while stopped: the sink is not in use. The upstream
        // multiplexer's mode is read as the run starts.
        m_Sink.SetPath(path);
        m_Sink.SetOrderByDecodeTime(UpstreamMayReorder(InputPin()->GetConnected()));
        m_Sink.SetFragmentDuration(settings.tFragment);
        m_Sink.SetFastStart(settings.bFastStart);
        SetOffsetsInMediaTimes(settings.bOffsetsInMediaTimes);
    }
    return CMuxRenderer::Pause();
}

const AMOVIESETUP_FILTER* CMp4FileWriter::GetSetupData() { return &g_Mp4FileWriterSetup; }
