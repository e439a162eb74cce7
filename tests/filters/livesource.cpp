// CLiveSource: frames delivered in real time on the graph's clock until stopped.
#include "livesource.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/thread.h"
#include "testguids.h"

namespace {
// The longest sleep between two looks at the clock and at the stop request.
const REFERENCE_TIME kLongestSleep = 50000;  // 5 ms
}  // namespace

// ---- the output pin ---------------------------------------------------------------------

CLiveSourcePin::CLiveSourcePin(CLiveSource* pSource, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(L"CLiveSourcePin", pSource, pLock, phr, L"Output"),
      CSourceSeeking(AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos),
      m_pSource(pSource) {}

// m_bSeeking is set by SetDuration. Until then a request for IMediaSeeking gets whatever the base
// pin answers, although this class always derives from the interface's implementation.
STDMETHODIMP CLiveSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMediaSeeking) && m_pSource->m_bSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CLiveSourcePin::CheckMediaType(const CMediaType* pmt) {
    const CMediaType& mine = m_pSource->m_MediaType;
    // The format block is not compared, so a type that differs from the chosen one only there is
    // accepted.
    if (IsEqualGUID(mine.majortype, pmt->majortype) && IsEqualGUID(mine.subtype, pmt->subtype) &&
        IsEqualGUID(mine.formattype, pmt->formattype))
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CLiveSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return S_FALSE;
    return pMediaType->Set(m_pSource->m_MediaType);
}

HRESULT CLiveSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    // The floor of 1 keeps the request above zero bytes even when cbLargest is 0. Larger values
    // already in pProp are kept: 2 buffers become 4, while 8 stay 8.
    const LONG cbNeeded = std::max<LONG>(m_pSource->m_cbLargest, 1);
    pProp->cBuffers = std::max<LONG>(pProp->cBuffers, 4);
    pProp->cbBuffer = std::max<LONG>(pProp->cbBuffer, cbNeeded);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may succeed and still settle on other values than those asked for, so the
    // actual ones decide.
    if (actual.cBuffers < 1 || actual.cbBuffer < cbNeeded) return E_FAIL;
    return S_OK;
}

// ---- the filter -------------------------------------------------------------------------

CLiveSource::CLiveSource(IUnknown* pUnk)
    : CSourceFilter(L"CLiveSource", pUnk, CLSID_LiveSource), m_OutputPin(this, &m_csFilter, nullptr) {}

// Streaming is ended here, while this class's members and its Stream override still exist; in the
// base destructor both would be gone.
CLiveSource::~CLiveSource() { EndStreaming(); }

CBasePin* CLiveSource::GetPin(int n) { return n == 0 ? &m_OutputPin : nullptr; }

void CLiveSource::SetFrames(REFERENCE_TIME tFrame, Payload payload, LONG cbLargest, int syncEvery) {
    m_tFrame = tFrame;
    m_Payload = std::move(payload);
    m_cbLargest = cbLargest;
    // DeliverFrame takes the frame number modulo this value, so 0 must not get through.
    m_nSyncEvery = std::max(syncEvery, 1);
}

void CLiveSource::SetDuration(LONGLONG tDuration) {
    m_OutputPin.SetDuration(tDuration);
    m_bSeeking = true;
}

bool CLiveSource::WaitForDelivered(long count, DWORD dwMilliseconds) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    // The count is tested before the failure and the time-out, so a target already reached returns
    // true even if a later frame failed.
    while (m_nDelivered < count) {
        if (m_hrStream != S_OK || std::chrono::steady_clock::now() >= tEnd) return false;
        SleepMilliseconds(2);
    }
    return true;
}

// Clears the results at the start of a run, not at its end, so they can still be read after the
// stop.
void CLiveSource::OnStreamStart() {
    m_nDelivered = 0;
    m_hrStream = S_OK;
}

void CLiveSource::Stream() {
    for (long n = 0; !StopRequested(); ++n) {
        // Waits for the frame's end, not its start: with the default of 400000 units, frame 0 goes
        // out at 40 ms and frame 1 at 80 ms.
        if (!WaitForStreamTime((n + 1) * m_tFrame)) return;
        const HRESULT hr = DeliverFrame(n);
        // S_FALSE is a success code, so FAILED would miss it; comparing with S_OK makes a refused
        // frame end delivery too.
        if (hr != S_OK) {
            // A capture pin whose frames are refused waits for the stop.
            m_hrStream = hr;
            while (!StopRequested()) SleepMilliseconds(2);
            return;
        }
        ++m_nDelivered;
    }
}

bool CLiveSource::WaitForStreamTime(REFERENCE_TIME t) {
    while (!StopRequested()) {
        REFERENCE_TIME tNow = 0;
        bool bRunning = false;
        {
            // The state and the stream time are read under one lock so that they belong together.
            // The lock is released before the sleep, so other users of it are not held up.
            CAutoLock lock(&m_csFilter);
            bRunning = State() == State_Running && SUCCEEDED(StreamTime(tNow));
        }
        if (bRunning && tNow >= t) return true;
        // While not running there is no usable time, so the full 5 ms is slept. A frame 120000
        // units away also waits 5 ms at a time; with 3000 units left, the division gives 0 and is
        // raised to 1 ms, which keeps the loop from spinning.
        const REFERENCE_TIME tWait = bRunning ? std::min(t - tNow, kLongestSleep) : kLongestSleep;
        SleepMilliseconds(static_cast<DWORD>(std::max<REFERENCE_TIME>(tWait / 10000, 1)));
    }
    return false;
}

HRESULT CLiveSource::DeliverFrame(long n) {
    REFERENCE_TIME tStart = n * m_tFrame;
    REFERENCE_TIME tStop = tStart + m_tFrame;
    // Without a payload function the frame is one byte, the low 8 bits of n, so frame 257 carries
    // 1.
    const std::vector<BYTE> bytes = m_Payload ? m_Payload(n) : std::vector<BYTE>(1, static_cast<BYTE>(n));
    IMediaSample* pOut = nullptr;
    HRESULT hr = m_OutputPin.GetDeliveryBuffer(&pOut, &tStart, &tStop, 0);
    // No sample is held yet, so this is the only early return. Later failures skip the remaining
    // steps through hr and still reach the Release at the end.
    if (FAILED(hr)) return hr;
    BYTE* pData = nullptr;
    hr = pOut->GetPointer(&pData);
    const LONG cb = static_cast<LONG>(bytes.size());
    // Checked before the copy, because a payload may be longer than the cbLargest that the buffers
    // were sized for.
    if (SUCCEEDED(hr) && cb > pOut->GetSize()) hr = VFW_E_BUFFER_OVERFLOW;
    if (SUCCEEDED(hr)) {
        if (cb) std::memcpy(pData, bytes.data(), bytes.size());
        hr = pOut->SetActualDataLength(cb);
    }
    if (SUCCEEDED(hr)) hr = pOut->SetTime(&tStart, &tStop);
    if (SUCCEEDED(hr) && m_MediaTimes != LiveMediaTime::None) {
        // For frame 3 of 400000 units, the media time is 3 to 4 by frame number, or 1200000 to
        // 1600000 by presentation time.
        LONGLONG llStart = m_MediaTimes == LiveMediaTime::FrameNumber ? n : tStart;
        LONGLONG llStop = m_MediaTimes == LiveMediaTime::FrameNumber ? n + 1 : tStop;
        hr = pOut->SetMediaTime(&llStart, &llStop);
    }
    // With m_nSyncEvery 3, frames 0, 3 and 6 are sync points.
    if (SUCCEEDED(hr)) hr = pOut->SetSyncPoint(n % m_nSyncEvery == 0 ? TRUE : FALSE);
    if (SUCCEEDED(hr)) hr = m_OutputPin.Deliver(pOut);
    pOut->Release();
    return hr;
}
