// CStreamSource: the filter, its pin's connection side and the streaming thread.
// The pin's IMediaSeeking is in streamsourceseeking.cpp.
#include "tools/streamsource.h"

#include <algorithm>
#include <cstring>

#include "tools/hresulttext.h"
#include "tools/toolguids.h"

namespace {

// Turns the packets of one demuxed stream into samples on a streaming thread. Stream() rewinds the
// file if an earlier run has read it, then DeliverAll() reads packet by packet and passes those of
// the chosen stream to DeliverPacket(), which copies each into a buffer obtained through the
// output pin. Failures end in Fail(), which keeps the run's first message for StreamError() and
// signals the graph. OnStreamStart() clears that message and the delivered count, so the results
// of a run stay readable until the next one starts.
const AVRational kReferenceTimeBase{1, 10000000};
const LONG kAudioBufferSize = 256 * 1024;
const LONG kVideoBufferMinimum = 1024 * 1024;
const LONG kBufferCount = 4;

// Frees a packet on every path out of the read loop.
struct PacketHolder {
    AVPacket* pPacket = av_packet_alloc();
    ~PacketHolder() { av_packet_free(&pPacket); }
};

}  // namespace

// ---- the output pin ---------------------------------------------------------------------

CStreamSourcePin::CStreamSourcePin(CStreamSource* pSource, CCritSec* pLock)
    : CBaseOutputPin(L"CStreamSourcePin", pSource, pLock, nullptr, L"Output"),
      CSourceSeeking(AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetCurrentPos),
      m_pSource(pSource) {}

HRESULT CStreamSourcePin::CheckRate(double dRate) { return dRate == 1.0 ? S_OK : E_NOTIMPL; }

STDMETHODIMP CStreamSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Only the three GUIDs are compared, so a type whose format block differs still passes.
HRESULT CStreamSourcePin::CheckMediaType(const CMediaType* pmt) {
    const CMediaType& offered = m_pSource->m_mt;
    if (IsEqualGUID(offered.majortype, pmt->majortype) && IsEqualGUID(offered.subtype, pmt->subtype) &&
        IsEqualGUID(offered.formattype, pmt->formattype))
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CStreamSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return S_FALSE;
    return pMediaType->Set(m_pSource->m_mt);
}

HRESULT CStreamSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    const LONG cbNeeded = m_pSource->BufferSize();
    // The larger of both wishes wins: for an audio stream, a request for 2 buffers of 300000 bytes
    // becomes 4 of 300000, as 262144 bytes are enough.
    pProp->cBuffers = std::max<LONG>(pProp->cBuffers, kBufferCount);
    pProp->cbBuffer = std::max<LONG>(pProp->cbBuffer, cbNeeded);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // Fewer buffers than asked for will do, but smaller ones would make DeliverPacket() fail on
    // packets that BufferSize() allows.
    if (actual.cBuffers < 1 || actual.cbBuffer < cbNeeded) return E_FAIL;
    return S_OK;
}

// ---- the filter -------------------------------------------------------------------------

CStreamSource::CStreamSource(std::unique_ptr<CMediaFile> pFile, int index, const CMediaType& mt)
    : CSourceFilter(L"CStreamSource", nullptr, CLSID_TesselmuxStreamSource),
      m_OutputPin(this, &m_csFilter),
      m_pFile(std::move(pFile)),
      m_nIndex(index),
      m_mt(mt),
      m_TimeMap(m_pFile->Stream(index)->time_base, m_pFile->Context()->start_time) {
    AVFormatContext* pContext = m_pFile->Context();
    for (int i = 0; i < m_pFile->StreamCount(); ++i) {
        // Lets the demuxer drop packets of the other streams early; DeliverAll() still checks the
        // stream index of what it gets.
        if (i != index) m_pFile->Stream(i)->discard = AVDISCARD_ALL;
    }
    const AVStream* pStream = m_pFile->Stream(index);
    // An unknown duration is AV_NOPTS_VALUE, which is negative, so this test rules it out too.
    // With a time base of 1/90000, 900000 ticks are 10 seconds and become 100000000 units. The
    // container's duration is the fallback.
    if (pStream->duration > 0) {
        m_OutputPin.SetDuration(av_rescale_q(pStream->duration, pStream->time_base, kReferenceTimeBase));
    } else if (pContext->duration > 0) {
        m_OutputPin.SetDuration(av_rescale_q(pContext->duration, AVRational{1, AV_TIME_BASE}, kReferenceTimeBase));
    }
}

// Streaming has to end here, before the members that Stream() uses, such as the file and the time
// map, are destroyed.
CStreamSource::~CStreamSource() { EndStreaming(); }

CBasePin* CStreamSource::GetPin(int n) { return n == 0 ? &m_OutputPin : nullptr; }

void CStreamSource::OnStreamStart() {
    m_nDelivered = 0;
    m_OutputPin.SetCurrentPosition(0);
    CAutoLock error(&m_csError);
    m_strError.clear();
}

std::string CStreamSource::StreamError() const {
    CAutoLock lock(&m_csError);
    return m_strError;
}

void CStreamSource::Stream() {
    // A run after the first starts the file again.
    if (m_bReadBefore && av_seek_frame(m_pFile->Context(), -1, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        Fail("cannot read " + m_pFile->Path() + " again from its start");
        return;
    }
    m_bReadBefore = true;
    m_TimeMap.Restart();
    m_nRead = 0;
    // DeliverAll() also returns true when a stop was requested, so the second test keeps a stopped
    // run from sending end of stream.
    if (DeliverAll() && !StopRequested()) m_OutputPin.DeliverEndOfStream();
}

bool CStreamSource::DeliverAll() {
    PacketHolder holder;
    if (!holder.pPacket) {
        Fail("out of memory");
        return false;
    }
    while (!StopRequested()) {
        const int result = av_read_frame(m_pFile->Context(), holder.pPacket);
        if (result == AVERROR_EOF) return true;
        if (result < 0) {
            Fail("cannot read " + m_pFile->Path() + ": " + LibavErrorText(result));
            return false;
        }
        HRESULT hr = S_OK;
        // Saved now because av_packet_unref() resets the packet before the error text needs its
        // size.
        const int cbPacket = holder.pPacket->size;
        if (holder.pPacket->stream_index == m_nIndex) {
            ++m_nRead;
            hr = DeliverPacket(*holder.pPacket);
        }
        av_packet_unref(holder.pPacket);
        // S_FALSE: the multiplexer takes no more data (stopping or flushing). A
        // failure while the graph runs is a refusal that ends the run.
        if (FAILED(hr) && !StopRequested()) FailRefused(m_nRead, cbPacket, hr);
        // S_FALSE leaves here too, with no error recorded; returning false keeps Stream() from
        // sending end of stream.
        if (hr != S_OK) return false;
    }
    return true;
}

HRESULT CStreamSource::DeliverPacket(const AVPacket& packet) {
    const SampleTimes times = m_TimeMap.Map(packet.pts, packet.dts, packet.duration);
    REFERENCE_TIME tStart = times.tStart, tStop = times.tStop;
    LONGLONG tOffset = times.tOffset;
    IMediaSample* pSample = nullptr;
    HRESULT hr = m_OutputPin.GetDeliveryBuffer(&pSample, &tStart, &tStop, 0);
    if (FAILED(hr)) return hr;
    BYTE* pData = nullptr;
    hr = pSample->GetPointer(&pData);
    // Fail() records both sizes first. The overflow code then takes DeliverAll() to FailRefused(),
    // which leaves this more exact message in place.
    if (SUCCEEDED(hr) && packet.size > pSample->GetSize()) {
        Fail(m_pFile->Path() + ": stream " + std::to_string(m_nIndex) + " has a packet of " +
             std::to_string(packet.size) + " bytes, more than the " + std::to_string(pSample->GetSize()) +
             " a buffer holds");
        hr = VFW_E_BUFFER_OVERFLOW;
    }
    if (SUCCEEDED(hr)) {
        if (packet.size > 0) std::memcpy(pData, packet.data, static_cast<size_t>(packet.size));
        hr = pSample->SetActualDataLength(packet.size);
    }
    // Each step runs only if the ones before it succeeded, and none returns early, so the
    // Release() below is reached whenever a buffer was obtained.
    if (SUCCEEDED(hr)) hr = pSample->SetTime(&tStart, &tStop);
    // The offset is a single value, not a span, so start and stop both carry it; without one, null
    // pointers leave the sample with no media time.
    if (SUCCEEDED(hr)) hr = pSample->SetMediaTime(times.bHasOffset ? &tOffset : nullptr, times.bHasOffset ? &tOffset : nullptr);
    if (SUCCEEDED(hr)) hr = pSample->SetSyncPoint((packet.flags & AV_PKT_FLAG_KEY) ? TRUE : FALSE);
    if (SUCCEEDED(hr)) hr = m_OutputPin.Deliver(pSample);
    pSample->Release();
    // S_FALSE from the peer counts as not taken: neither the position nor the count moves.
    if (hr == S_OK) {
        m_OutputPin.SetCurrentPosition(tStart);
        ++m_nDelivered;
    }
    return hr;
}

void CStreamSource::FailRefused(long nPacket, int cbPacket, HRESULT hr) {
    // A failure the source recorded itself (a packet larger than its buffer) stands.
    if (!StreamError().empty()) return;
    Fail("the multiplexer refused packet " + std::to_string(nPacket) + " (" + std::to_string(cbPacket) +
         " bytes) of " + m_pFile->Path() + " stream " + std::to_string(m_nIndex) + ": " + HResultText(hr));
}

void CStreamSource::Fail(const std::string& message) {
    {
        CAutoLock lock(&m_csError);
        // The first message of a run stays and later ones are dropped, though each call still
        // sends the event.
        if (m_strError.empty()) m_strError = message;
    }
    // The lock is released by now, so a thread that reacts to the event can call StreamError()
    // without waiting for this one.
    NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
}

LONG CStreamSource::BufferSize() const {
    if (!IsEqualGUID(m_mt.majortype, MEDIATYPE_Video)) return kAudioBufferSize;
    const AVCodecParameters* par = m_pFile->Stream(m_nIndex)->codecpar;
    // The product is formed in 64 bits so that large dimensions do not overflow before the limits
    // apply. 1920 x 1080 gives 6220800 bytes and stays; 640 x 480 gives 921600 and is raised to
    // 1048576; 3840 x 2160 gives 24883200 and is cut to 16777216.
    const int64_t cbFrame = int64_t(par->width) * par->height * 3;
    return static_cast<LONG>(std::min<int64_t>(std::max<int64_t>(cbFrame, kVideoBufferMinimum), 16 << 20));
}
