// Sample intake: every input sample becomes one packet, queued for the drain
// (queued mode) or paced and delivered at once (pass-through mode).
#include <memory>
#include <new>

#include "base/mediatype.h"
#include "filter/mpeg4mux.h"
#include "stream/packet.h"
#include "stream/trackinfo.h"

namespace {

// The media time M: the sample's media start and stop queried into one location.
// False when the sample has none.
bool QueryMediaTime(IMediaSample* pSample, LONGLONG* pM) {
    LONGLONG m = 0;
    if (pSample->GetMediaTime(&m, &m) != S_OK) return false;
    *pM = m;
    return true;
}

}  // namespace

LONG CMpeg4MuxInputPin::HeaderLength() const {
    return static_cast<LONG>(PacketLength(0, m_Format.TimeBlock() != FALSE));
}

LONGLONG CMpeg4MuxInputPin::TimeValue(REFERENCE_TIME tStart) const {
    DWORD scale = m_Format.Rate();
    if (!m_Format.VideoFormat() && !m_Format.WaveFormat()) scale = MUX_DEFAULT_TIME_SCALE;
    return ComputeTimeValue(scale, tStart);
}

STDMETHODIMP CMpeg4MuxInputPin::Receive(IMediaSample* pSample) {
    if (IsDetached()) return VFW_E_NOT_CONNECTED;  // the filter is gone
    if (IsFlushing() || m_bEndOfStream) return S_FALSE;
    CAutoLock receiveLock(m_pMux->ReceiveLock());
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    hr = TakeSample(pSample);
    // The base step has given the pin a type change the sample carried; when the
    // sample is refused after that, the input's next packet carries the change.
    if (hr != S_OK && CarriesTypeChange(pSample)) m_bTypeUnannounced = true;
    return hr;
}

bool CMpeg4MuxInputPin::CarriesTypeChange(IMediaSample* pSample) {
    AM_MEDIA_TYPE* pmt = nullptr;
    if (pSample->GetMediaType(&pmt) != S_OK || !pmt) return false;
    DeleteMediaType(pmt);
    return true;
}

HRESULT CMpeg4MuxInputPin::TakeSample(IMediaSample* pSample) {
    BYTE* pData = nullptr;
    HRESULT hr = pSample->GetPointer(&pData);
    if (FAILED(hr)) return hr;
    REFERENCE_TIME tStart = 0, tStop = 0;
    hr = pSample->GetTime(&tStart, &tStop);
    if (FAILED(hr)) return hr;
    const LONG cbData = pSample->GetActualDataLength();
    // A packet must fit into one output buffer; refuse it before anything is kept.
    if (cbData < 0 || cbData > m_pMux->OutputPin()->BufferSize() - HeaderLength()) return VFW_E_BUFFER_OVERFLOW;

    if (CMuxStatisticsCallback* pCallback = m_pMux->Callback()) pCallback->OnSampleReceived(tStart, cbData);
    return m_pMux->IsPassThrough() ? ReceivePassThrough(pSample, tStart, tStop, pData, cbData)
                                   : ReceiveQueued(pSample, tStart, tStop, pData, cbData);
}

HRESULT CMpeg4MuxInputPin::ReceiveQueued(IMediaSample* pSample, REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                         const BYTE* pData, LONG cbData) {
    // A type change applies before the packet is framed: the packet that brings it
    // is the first one of the new type, as in pass-through mode.
    AM_MEDIA_TYPE* pmt = nullptr;
    if (pSample->GetMediaType(&pmt) != S_OK) pmt = nullptr;
    if (!pmt && m_bTypeUnannounced) pmt = CreateMediaType(&m_mt);  // the change a refused sample brought
    if (pmt) ApplyQueuedChange(static_cast<const CMediaType*>(pmt));

    const LONG cbPacket = cbData + HeaderLength();
    QueuedSample* pRecord = NewQueuedSample(cbPacket);
    if (!pRecord) {
        DeleteMediaType(pmt);
        return E_OUTOFMEMORY;
    }
    if (pmt) {
        pRecord->mediaType = pmt;  // travels with the packet, and so does the description it is framed with
        pRecord->track = CopyOwnTrack();
    }
    pRecord->start = tStart;
    pRecord->stop = tStop;
    if (!QueryMediaTime(pSample, &pRecord->mediaTime)) pRecord->mediaTime = 0;
    pRecord->syncPoint = pSample->IsSyncPoint() == S_OK ? 1 : 0;
    size_t cbWritten = 0;
    HRESULT hr = WritePacket(pRecord->packet, static_cast<size_t>(cbPacket), m_StreamId, m_Format.TimeBlock() != FALSE,
                             TimeValue(tStart), pData, static_cast<size_t>(cbData), &cbWritten);
    if (FAILED(hr)) {
        DeleteQueuedSample(pRecord);
        return hr;
    }
    pRecord->packetSize = static_cast<LONG>(cbWritten);
    AppendQueued(pRecord);
    if (pRecord->mediaType) m_bTypeUnannounced = false;

    m_pMux->AddSample(static_cast<LONGLONG>(cbData) * 8);
    if (CMuxStatisticsCallback* pCallback = m_pMux->Callback()) pCallback->OnSamplePacked(tStart, cbData);
    m_pMux->DrainQueues();
    return S_OK;
}

void CMpeg4MuxInputPin::ApplyQueuedChange(const CMediaType* pmt) {
    if (m_nQueuedChanges == 0) {
        // The packets queued so far leave with the description the registry still shows.
        CAutoLock lock(m_pLock);
        delete m_pDepartTrack;
        m_pDepartTrack = TrackInfo::Clone(m_pMux->Tracks().Find(m_StreamId));
    }
    SetMediaType(pmt);  // a failure leaves the format as the analysis left it; the packet is framed with that
    UpdateTrack();
}

TrackInfo* CMpeg4MuxInputPin::CopyOwnTrack() {
    CAutoLock lock(m_pLock);
    return TrackInfo::Clone(m_pMux->Tracks().Find(m_StreamId));
}

HRESULT CMpeg4MuxInputPin::ReceivePassThrough(IMediaSample* pSample, REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                              const BYTE* pData, LONG cbData) {
    Pace(tStart);
    // Packets this input queued in an earlier queued run go first: its packets keep
    // their order, and each leaves with a table that describes it.
    if (m_pQueueHead) m_pMux->SendLeftoverQueue(this);

    bool bTypeChange = false;
    AM_MEDIA_TYPE* pmt = nullptr;
    if (pSample->GetMediaType(&pmt) == S_OK && pmt) {
        HRESULT hr = SetMediaType(static_cast<const CMediaType*>(pmt));
        DeleteMediaType(pmt);
        if (FAILED(hr)) return hr;
        UpdateTrack();
        bTypeChange = true;
    } else if (m_bTypeUnannounced) {
        // A refused sample's change (or the part of it a failed analysis made) is
        // in the format already: registered and attached with this packet.
        UpdateTrack();
        bTypeChange = true;
    }

    IMediaSample* pOut = nullptr;
    HRESULT hr = m_pMux->OutputPin()->GetDeliveryBuffer(&pOut, &tStart, &tStop, 0);
    if (FAILED(hr)) return hr;
    hr = FrameIntoSample(pOut, pSample, tStart, tStop, pData, cbData, bTypeChange);
    if (FAILED(hr)) {
        pOut->Release();
        return hr;
    }

    m_pMux->AddSample(static_cast<LONGLONG>(cbData) * 8);
    if (CMuxStatisticsCallback* pCallback = m_pMux->Callback()) pCallback->OnSamplePacked(tStart, cbData);
    m_pMux->OutputPin()->Deliver(pOut);
    pOut->Release();
    if (bTypeChange) m_bTypeUnannounced = false;
    return S_OK;
}

HRESULT CMpeg4MuxInputPin::FrameIntoSample(IMediaSample* pOut, IMediaSample* pIn, REFERENCE_TIME tStart,
                                           REFERENCE_TIME tStop, const BYTE* pData, LONG cbData, bool bTypeChange) {
    HRESULT hr;
    if (bTypeChange) {
        // The registry may already describe other inputs by type changes that are
        // still queued; the table describes them as their queued packets are framed.
        std::unique_ptr<TrackInfo> spTrack(CopyOwnTrack());
        m_pMux->AttachTrackTable(pOut, this, spTrack.get());
    }
    BYTE* pBuffer = nullptr;
    hr = pOut->GetPointer(&pBuffer);
    if (FAILED(hr)) return hr;
    hr = pOut->SetActualDataLength(0);
    if (FAILED(hr)) return hr;
    hr = pOut->SetTime(&tStart, &tStop);
    if (FAILED(hr)) return hr;
    LONGLONG m = 0;
    if (QueryMediaTime(pIn, &m))
        pOut->SetMediaTime(&m, &m);
    else
        pOut->SetMediaTime(nullptr, nullptr);
    pOut->SetSyncPoint(pIn->IsSyncPoint() == S_OK);
    const LONG cbBuffer = pOut->GetSize();
    size_t cbPacket = 0;
    hr = WritePacket(pBuffer, cbBuffer > 0 ? static_cast<size_t>(cbBuffer) : 0, m_StreamId,
                     m_Format.TimeBlock() != FALSE, TimeValue(tStart), pData, static_cast<size_t>(cbData), &cbPacket);
    if (FAILED(hr)) return hr;
    return pOut->SetActualDataLength(static_cast<LONG>(cbPacket));
}
