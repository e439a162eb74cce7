// CMuxRenderer: the multiplexer's output into a CPacketSink.
#include "render/muxrenderer.h"

#include <exception>

#include "libav/mediaerror.h"
#include "stream/compositionoffset.h"
#include "tesselmux/muxguids.h"

// The renderer's class id, private to the applications that make it (never registered):
// {8E0B4C61-2D7A-4C1F-A5B3-7F14D2C90A02}
static constexpr GUID CLSID_TesselmuxMp4Renderer = {0x8e0b4c61, 0x2d7a, 0x4c1f,
                                                 {0xa5, 0xb3, 0x7f, 0x14, 0xd2, 0xc9, 0x0a, 0x02}};

// ---- the input pin ----------------------------------------------------------------------

CMuxRendererPin::CMuxRendererPin(CMuxRenderer* pRenderer, CCritSec* pLock)
    : CBaseInputPin(L"CMuxRendererPin", pRenderer, pLock, nullptr, L"Input"), m_pRenderer(pRenderer) {}

// Only the three GUIDs are compared. The track table in the format block is parsed when the sink
// is begun, so a malformed table shows up as a streaming error and not as a refused connection.
HRESULT CMuxRendererPin::CheckMediaType(const CMediaType* pmt) {
    if (IsEqualGUID(pmt->majortype, MEDIATYPE_Stream) && IsEqualGUID(pmt->subtype, MEDIASUBTYPE_Mpeg4MuxStream) &&
        IsEqualGUID(pmt->formattype, FORMAT_Mpeg4MuxTrackTable))
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMuxRendererPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    // Done only once the base class has accepted the type, so a failed call leaves the earlier
    // table in place.
    m_pRenderer->KeepTrackTable(*pmt);
    return S_OK;
}

STDMETHODIMP CMuxRendererPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // Compares with S_OK rather than using FAILED, because S_FALSE is a success code that also
    // means the sample must not be processed.
    if (hr != S_OK) return hr;
    return m_pRenderer->TakeSample(pSample) ? S_OK : S_FALSE;
}

STDMETHODIMP CMuxRendererPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    if (!pProps) return E_POINTER;
    // Until a largest packet size is known, the pin states no requirement.
    if (m_pRenderer->m_cbLargestPacket <= 0) return E_NOTIMPL;
    pProps->cBuffers = 1;
    pProps->cbBuffer = m_pRenderer->m_cbLargestPacket;
    pProps->cbAlign = 1;
    pProps->cbPrefix = 0;
    return S_OK;
}

STDMETHODIMP CMuxRendererPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    m_pRenderer->EndOfStreamReceived();
    return S_OK;
}

// ---- the filter -------------------------------------------------------------------------

CMuxRenderer::CMuxRenderer(CPacketSink* pSink)
    : CBaseFilter(L"CMuxRenderer", nullptr, &m_csFilter, CLSID_TesselmuxMp4Renderer),
      m_InputPin(this, &m_csFilter),
      m_pSink(pSink) {}

CMuxRenderer::CMuxRenderer(const WCHAR* pName, IUnknown* pUnk, REFCLSID clsid, CPacketSink* pSink)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid), m_InputPin(this, &m_csFilter), m_pSink(pSink) {}

CMuxRenderer::~CMuxRenderer() = default;

STDMETHODIMP CMuxRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IAMFilterMiscFlags)) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CMuxRenderer::GetMiscFlags() { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

CBasePin* CMuxRenderer::GetPin(int n) { return n == 0 ? &m_InputPin : nullptr; }

STDMETHODIMP CMuxRenderer::Run(REFERENCE_TIME tStart) {
    // The base class changes state first. If the stream ended while the filter was paused,
    // EndOfStreamReceived held back EC_COMPLETE, and it is sent from here.
    HRESULT hr = CBaseFilter::Run(tStart);
    if (FAILED(hr)) return hr;
    bool bNotify = false;
    {
        CAutoLock lock(&m_csReceive);
        if (m_bEnded && m_strError.empty() && !m_bCompleteSent) bNotify = m_bCompleteSent = true;
    }
    // Sent after the block has released m_csReceive, so the notification does not run under that
    // lock.
    if (bNotify) NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

STDMETHODIMP CMuxRenderer::Pause() {
    {
        CAutoLock lockFilter(&m_csFilter);
        // Only a pause from the stopped state starts a new run; pausing while running keeps the
        // packet count and the end flags. The reset comes before the base class's Pause, so
        // samples that arrive afterwards meet fresh state. m_Table is kept, since it comes from
        // the media type and not from the run.
        if (m_State == State_Stopped) {
            CAutoLock lock(&m_csReceive);
            m_bStopped = m_bBegun = m_bEnded = m_bClosed = m_bCompleteSent = false;
            m_strError.clear();
            m_Tracks.clear();
            m_nPackets = 0;
        }
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CMuxRenderer::Stop() {
    const HRESULT hr = CBaseFilter::Stop();
    bool bFailed = false;
    {
        CAutoLock lock(&m_csReceive);
        // Set under m_csReceive, so a sample or end of stream that gets the lock later is turned
        // away.
        m_bStopped = true;
        // The sink's Stop is for output that was begun but neither ended nor abandoned; End and
        // Abandon have m_bClosed set as well.
        if (m_bBegun && !m_bClosed) {
            m_bClosed = true;
            try {
                m_pSink->Stop();
            } catch (const std::exception& e) {
                bFailed = RecordFailureLocked(e.what());
            }
        }
    }
    if (bFailed) NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    return hr;
}

std::string CMuxRenderer::Error() const {
    CAutoLock lock(&m_csReceive);
    return m_strError;
}

bool CMuxRenderer::Completed() const {
    CAutoLock lock(&m_csReceive);
    // True only after an end of stream that the sink handled without an error; a run stopped
    // earlier gives false.
    return m_bEnded && m_strError.empty();
}

long CMuxRenderer::PacketCount() const {
    CAutoLock lock(&m_csReceive);
    return m_nPackets;
}

void CMuxRenderer::KeepTrackTable(const CMediaType& mt) {
    CAutoLock lock(&m_csReceive);
    m_Table.assign(mt.pbFormat, mt.pbFormat + mt.cbFormat);
}

bool CMuxRenderer::TakeSample(IMediaSample* pSample) {
    {
        CAutoLock lock(&m_csReceive);
        // The false becomes S_FALSE in Receive, which tells the sender to stop delivering.
        if (m_bStopped || !m_strError.empty() || m_bEnded) return false;
        try {
            // The sink is begun by the first sample, or by the end of stream when no sample came.
            if (!m_bBegun) BeginSinkLocked();
            SendPacketLocked(pSample);
            return true;
        } catch (const std::exception& e) {
            // Recorded under the lock: a stop that follows must not complete the
            // failed output.
            if (!RecordFailureLocked(e.what())) return false;
        }
    }
    NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    return false;
}

// Needs m_csReceive held. m_bBegun is set last, so if parsing or Begin throws, a later Stop does
// not call the sink's Stop.
void CMuxRenderer::BeginSinkLocked() {
    std::string error;
    if (!ParseTrackTable(m_Table.data(), m_Table.size(), &m_Tracks, &error))
        throw MediaError("the multiplexer's " + error);
    m_pSink->Begin(m_Table, m_Tracks);
    m_bBegun = true;
}

// Needs m_csReceive held. Problems are thrown as MediaError, and TakeSample turns them into the
// recorded failure.
void CMuxRenderer::SendPacketLocked(IMediaSample* pSample) {
    BYTE* pData = nullptr;
    const LONG cb = pSample->GetActualDataLength();
    if (FAILED(pSample->GetPointer(&pData)) || cb < 0) throw MediaError("an output sample without data");
    MuxSampleInfo info;
    const HRESULT hrTime = pSample->GetTime(&info.tStart, &info.tStop);
    // VFW_S_NO_STOP_TIME counts as success: the start is valid, and the stop is set equal to it
    // below.
    info.bHasTime = SUCCEEDED(hrTime);
    if (!info.bHasTime) info.tStart = info.tStop = 0;
    if (hrTime == VFW_S_NO_STOP_TIME) info.tStop = info.tStart;
    // S_FALSE, the answer for a sample that is not a sync point, would pass a SUCCEEDED test.
    info.bSyncPoint = pSample->IsSyncPoint() == S_OK;
    if (info.bHasTime && m_bOffsetsInMediaTimes)
        info.bHasPresentationTime = ReadPresentationTime(pSample, info.tStart, &info.tPresentation);
    info.cbPacket = static_cast<size_t>(cb);
    // Must precede the read of pData[0], which an empty packet would not have.
    if (cb < 2) throw MediaError("the multiplexer sent a packet of " + std::to_string(cb) + " bytes");
    const MuxTrack* pTrack = FindTrack(m_Tracks, pData[0]);
    if (!pTrack) throw MediaError("the multiplexer sent a packet of stream " + std::to_string(pData[0]) +
                                  ", which its track table does not hold");
    MuxPacketView view;
    // Splitting needs the track's rate, which is why the stream id is looked up from the first
    // byte beforehand.
    SplitMuxPacket(pData, info.cbPacket, pTrack->rate, info.tStart, &view);
    if (view.reserved != 0)
        throw MediaError("the multiplexer sent a packet of stream " + std::to_string(view.streamId) +
                         " whose reserved byte is " + std::to_string(view.reserved) + ", not 0");
    m_pSink->Packet(*pTrack, view, info);
    // Counted after the sink returns, so a packet it rejects by throwing is not included.
    ++m_nPackets;
}

void CMuxRenderer::EndOfStreamReceived() {
    bool bNotify = false;
    LONG code = EC_COMPLETE;
    {
        CAutoLock lock(&m_csReceive);
        // A repeated end of stream, or one after Stop, has no effect.
        if (m_bEnded || m_bStopped) return;
        if (m_strError.empty()) {
            try {
                // A stream without packets still begins the sink, so that End follows a Begin.
                if (!m_bBegun) BeginSinkLocked();
                // Set before End, so a later Stop leaves the sink alone even if End throws.
                m_bClosed = true;
                m_pSink->End();
            } catch (const std::exception& e) {
                RecordFailureLocked(e.what());
            }
        }
        // Set after a failure too, which makes further samples refused; Completed tells the cases
        // apart by m_strError.
        m_bEnded = true;
        if (!m_strError.empty()) {
            code = EC_ERRORABORT;
            bNotify = true;
        } else if (m_State == State_Running && !m_bCompleteSent) {
            // When paused, bNotify stays false and Run sends the completion later; m_bCompleteSent
            // keeps it to one per run.
            bNotify = m_bCompleteSent = true;
        }
    }
    if (code == EC_ERRORABORT) NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    else if (bNotify) NotifyEvent(EC_COMPLETE, S_OK, 0);
}

// Needs m_csReceive held. The first message is kept, and the result is true only for that one,
// which lets TakeSample and Stop notify once for a failure. Abandon is called on each failure,
// including later ones.
bool CMuxRenderer::RecordFailureLocked(const std::string& message) {
    m_pSink->Abandon();
    m_bClosed = true;
    if (!m_strError.empty()) return false;
    m_strError = message;
    return true;
}
