// CFileSourcePin: connection, seeking and delivery of one stream's packets.
#include "source/filesourcepin.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "source/filesource.h"
#include "stream/compositionoffset.h"

namespace {

// Carries one stream's packets from the reader to the connected input pin through a queue. Holding
// a packet converts it, works out its times and appends it; delivering takes the front packet,
// copies it into a sample from the allocator and sends it on. Emptied packets go to a small spare
// list that the next hold draws from. Restart must come before each run to clear the queue, the
// times and the counts, and a packet must be held before one is delivered. The connection methods
// offer a single media type and size the buffers.
const LONG kAudioBufferSize = 256 * 1024;
const LONG kVideoBufferMinimum = 1024 * 1024;
const LONG kVideoBufferMaximum = 16 << 20;
const LONG kBufferCount = 4;
const size_t kSpareCount = 8;  // emptied packets kept for reuse

// The stream's duration in 100 ns units, else the file's; 0 when neither is known.
REFERENCE_TIME StreamDuration(const AVStream* pStream, const AVFormatContext* pContext) {
    // 180000 ticks of 1/90000 s become 20000000, which is 2 s. An unknown duration is negative in
    // libavformat, so the test for more than 0 passes over it.
    if (pStream->duration > 0) return av_rescale_q(pStream->duration, pStream->time_base, kReferenceTimeBase);
    if (pContext->duration > 0)
        return av_rescale_q(pContext->duration, AVRational{1, AV_TIME_BASE}, kReferenceTimeBase);
    return 0;
}

}  // namespace

CFileSourcePin::CFileSourcePin(CFileSource* pSource, CCritSec* pLock, const CMediaFile& file, int index,
                               const CMediaType& mt, int64_t fileStart, const std::wstring& name)
    : CBaseOutputPin(L"CFileSourcePin", pSource, pLock, nullptr, name.c_str()),
      CSourceSeeking(AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetCurrentPos),
      m_pStream(file.Stream(index)),
      m_mt(mt),
      m_Timer(m_pStream->time_base, fileStart, m_pStream->codecpar),
      m_pConverter(MakePacketConverter(m_pStream->codecpar)),
      m_pRetimer(VopRetimerFor(file.Context(), m_pStream)) {
    SetDuration(StreamDuration(m_pStream, file.Context()));
    // Room for all the spares is taken once, here.
    m_Spare.reserve(kSpareCount);
}

HRESULT CFileSourcePin::CheckRate(double dRate) { return dRate == 1.0 ? S_OK : E_NOTIMPL; }

STDMETHODIMP CFileSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Only the three GUIDs are compared; a type with another format block is accepted.
HRESULT CFileSourcePin::CheckMediaType(const CMediaType* pmt) {
    if (IsEqualGUID(m_mt.majortype, pmt->majortype) && IsEqualGUID(m_mt.subtype, pmt->subtype) &&
        IsEqualGUID(m_mt.formattype, pmt->formattype))
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFileSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return S_FALSE;
    return pMediaType->Set(m_mt);
}

HRESULT CFileSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    const LONG cbNeeded = BufferSize();
    // A larger request already in pProp is kept; these are minimums.
    pProp->cBuffers = std::max<LONG>(pProp->cBuffers, kBufferCount);
    pProp->cbBuffer = std::max<LONG>(pProp->cbBuffer, cbNeeded);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant less than asked. Fewer than kBufferCount buffers will do, but not
    // smaller ones, since a packet has to fit in one buffer.
    if (actual.cBuffers < 1 || actual.cbBuffer < cbNeeded) return E_FAIL;
    return S_OK;
}

LONG CFileSourcePin::BufferSize() const {
    if (!IsEqualGUID(m_mt.majortype, MEDIATYPE_Video)) return kAudioBufferSize;
    const AVCodecParameters* par = m_pStream->codecpar;
    // Three bytes a pixel, in 64 bits so that large sizes do not overflow. 1920 x 1080 gives
    // 6220800; 640 x 480 gives 921600 and is raised to 1048576; 3840 x 2160 gives 24883200 and is
    // cut to 16777216.
    const int64_t cbFrame = int64_t(par->width) * par->height * 3;
    return static_cast<LONG>(std::min<int64_t>(std::max<int64_t>(cbFrame, kVideoBufferMinimum), kVideoBufferMaximum));
}

// Puts back everything a run changes, the pin's own reader included. The spare packets stay, as
// they hold no payload.
void CFileSourcePin::Restart() {
    m_Held.clear();
    m_pReader.reset();
    m_nTaken = 0;
    m_tLargestHeldSpan = 0;
    m_bDeliveredAny = false;
    m_Timer.Restart();
    if (m_pRetimer) m_pRetimer->Restart();
    m_bEnded = false;
    m_nDelivered = 0;
    SetCurrentPosition(0);
}

int CFileSourcePin::Hold(AVPacket* pPacket) {
    const int result = HoldPacket(pPacket);
    if (result < 0) return result;
    // Counts packets read from the file, not those HoldRest adds, because ReadOnItsOwn hands the
    // count to the new reader.
    ++m_nTaken;
    return 0;
}

// Queues a packet the retimer still keeps once reading is over. False means nothing was added: no
// retimer, the pin ended, nothing left or a failure.
bool CFileSourcePin::HoldRest() {
    if (!m_pRetimer || m_bEnded) return false;
    const AVPacketHolder pRest = NewPacket();
    return pRest && m_pRetimer->TakeRest(pRest.get()) && HoldPacket(pRest.get()) >= 0;
}

int CFileSourcePin::HoldPacket(AVPacket* pPacket) {
    HeldPacket held{EmptyPacket(), SampleTimes()};
    if (!held.pPacket) return AVERROR(ENOMEM);
    // The payload now belongs to held and pPacket is blank. If a later step fails, held frees it
    // on return.
    av_packet_move_ref(held.pPacket.get(), pPacket);
    const int cbRead = held.pPacket->size;  // an audio frame's samples follow from it
    if (m_pConverter) {
        const int result = m_pConverter->Convert(held.pPacket.get());
        if (result < 0) return result;
    }
    if (m_pRetimer && !m_pRetimer->Unpack(held.pPacket.get())) return AVERROR(ENOMEM);
    held.times = m_Timer.Map(held.pPacket->pts, held.pPacket->dts, held.pPacket->duration, cbRead);
    // Comes after Map, whose times the retimer is given to change.
    if (m_pRetimer) m_pRetimer->Time(*held.pPacket, &held.times);
    m_Held.push_back(std::move(held));
    // Measured after the push so that the new packet counts; the maximum stays until Restart.
    m_tLargestHeldSpan = std::max(m_tLargestHeldSpan, HeldSpan());
    return 0;
}

AVPacketHolder CFileSourcePin::EmptyPacket() {
    if (m_Spare.empty()) return NewPacket();
    AVPacketHolder pPacket = std::move(m_Spare.back());
    m_Spare.pop_back();
    return pPacket;
}

// Distance between the first and last start held: starts of 0, 400000 and 800000 give 800000. It
// takes two packets to have a span.
REFERENCE_TIME CFileSourcePin::HeldSpan() const {
    return m_Held.size() < 2 ? 0 : m_Held.back().times.tStart - m_Held.front().times.tStart;
}

// The value means something only when the result is true; before the first delivery of a run it is
// left from earlier.
bool CFileSourcePin::LastDeliveredStart(REFERENCE_TIME* pStart) const {
    *pStart = m_tLastDelivered;
    return m_bDeliveredAny;
}

void CFileSourcePin::ReadOnItsOwn(const std::string& path) {
    m_pReader = std::make_unique<CStreamReader>(path, StreamIndex(), m_nTaken);
}

int CFileSourcePin::ReadOwnPacket(AVPacket* pPacket) {
    const int result = m_pReader->Read(pPacket);
    if (result < 0) return result;
    const int held = Hold(pPacket);
    // Needed when Hold fails before taking the payload; after a successful Hold the packet is
    // already blank and this does nothing.
    av_packet_unref(pPacket);
    // A success passes on the reader's own result, which may be above 0.
    return held < 0 ? held : result;
}

HRESULT CFileSourcePin::DeliverNext(std::string* pError) {
    // The queue must not be empty here. The packet leaves it whatever happens next, so a refused
    // one is not sent again.
    HeldPacket held = std::move(m_Held.front());
    m_Held.pop_front();
    const AVPacket& packet = *held.pPacket;
    IMediaSample* pSample = nullptr;
    REFERENCE_TIME tStart = held.times.tStart, tStop = held.times.tStop;
    LONGLONG tOffset = held.times.tOffset;
    LONGLONG* pOffset = held.times.bHasOffset ? &tOffset : nullptr;
    HRESULT hr = GetDeliveryBuffer(&pSample, &tStart, &tStop, 0);
    if (SUCCEEDED(hr)) {
        BYTE* pData = nullptr;
        hr = pSample->GetPointer(&pData);
        // Checked before the copy, which would otherwise run past the buffer. The text in pError
        // is what CFileSource::Deliver reports in place of the result code.
        if (SUCCEEDED(hr) && packet.size > pSample->GetSize()) {
            *pError = "stream " + std::to_string(StreamIndex()) + " has a packet of " + std::to_string(packet.size) +
                      " bytes, more than the " + std::to_string(pSample->GetSize()) + " a buffer holds";
            hr = VFW_E_BUFFER_OVERFLOW;
        }
        if (SUCCEEDED(hr)) {
            // An empty packet may have a null data pointer, which memcpy must not be given even
            // for 0 bytes.
            if (packet.size > 0) std::memcpy(pData, packet.data, static_cast<size_t>(packet.size));
            hr = pSample->SetActualDataLength(packet.size);
        }
        if (SUCCEEDED(hr)) hr = pSample->SetTime(&tStart, &tStop);
        if (SUCCEEDED(hr)) hr = SetCompositionOffset(pSample, pOffset);
        if (SUCCEEDED(hr)) hr = pSample->SetSyncPoint((packet.flags & AV_PKT_FLAG_KEY) ? TRUE : FALSE);
        // Reached only when each step before it succeeded; otherwise the first failure is kept in
        // hr. The sample is released in either case.
        if (SUCCEEDED(hr)) hr = Deliver(pSample);
        pSample->Release();
    }
    // The payload goes; the packet is used again for a later read (the spares'
    // room is reserved, so keeping one allocates nothing).
    av_packet_unref(held.pPacket.get());
    if (m_Spare.size() < kSpareCount) m_Spare.push_back(std::move(held.pPacket));
    // S_FALSE means the peer did not take the sample, so position and count stay as they were.
    if (hr == S_OK) {
        SetCurrentPosition(tStart);
        ++m_nDelivered;
        m_bDeliveredAny = true;
        m_tLastDelivered = held.times.tStart;
    }
    return hr;
}

void CFileSourcePin::EndStream() {
    // A second call does nothing, so the peer gets one end of stream for each run; Restart clears
    // the flag.
    if (m_bEnded) return;
    m_bEnded = true;
    m_Held.clear();
    DeliverEndOfStream();
}
