// CFileSource: the filter, its pins and the streaming thread that reads the file.
#include "source/filesource.h"

#include <new>

#include "libav/holders.h"
#include "libav/libavlog.h"
#include "libav/mediaerror.h"
#include "platform/hresulttext.h"

// The source's class id, private to the applications that make it (never registered):
// {8E0B4C61-2D7A-4C1F-A5B3-7F14D2C90A01}
static constexpr GUID CLSID_TesselmuxFileSource = {0x8e0b4c61, 0x2d7a, 0x4c1f,
                                                 {0xa5, 0xb3, 0x7f, 0x14, 0xd2, 0xc9, 0x0a, 0x01}};

namespace {

std::vector<int> IndexesOf(const std::vector<FileSourceStream>& streams) {
    std::vector<int> indexes;
    for (const FileSourceStream& stream : streams) indexes.push_back(stream.index);
    return indexes;
}

}  // namespace

CFileSource::CFileSource(std::unique_ptr<CMediaFile> pFile, const std::vector<FileSourceStream>& streams,
                         std::shared_ptr<CLeadGate> pGate)
    : CSourceFilter(L"CFileSource", nullptr, CLSID_TesselmuxFileSource),
      m_pFile(std::move(pFile)),
      m_Timeline(TimelineOfFile(m_pFile->Context())),
      m_PinOfStream(m_pFile->StreamCount(), nullptr),
      m_pGate(std::move(pGate)),
      m_nGateId(m_pGate->Join()) {
    const int64_t tStart = CopyStartTime(m_pFile->Context(), IndexesOf(streams));
    for (const FileSourceStream& stream : streams) {
        m_Pins.push_back(
            std::make_unique<CFileSourcePin>(this, &m_csFilter, m_pFile->Stream(stream.index), stream.mt, tStart));
        m_PinOfStream[stream.index] = m_Pins.back().get();
    }
    for (int i = 0; i < m_pFile->StreamCount(); ++i) {
        if (!m_PinOfStream[i]) m_pFile->Stream(i)->discard = AVDISCARD_ALL;
    }
}

CFileSource::~CFileSource() {
    m_pGate->Cancel(m_nGateId);
    EndStreaming();
}

CBasePin* CFileSource::GetPin(int n) {
    return n >= 0 && n < GetPinCount() ? m_Pins[n].get() : nullptr;
}

STDMETHODIMP CFileSource::Stop() {
    m_pGate->Cancel(m_nGateId);
    const HRESULT hr = CSourceFilter::Stop();
    m_pGate->Reset(m_nGateId);
    return hr;
}

STDMETHODIMP CFileSource::Pause() {
    bool bWasStopped;
    {
        CAutoLock lock(&m_csFilter);
        bWasStopped = m_State == State_Stopped;
    }
    const HRESULT hr = CSourceFilter::Pause();
    if (SUCCEEDED(hr) && bWasStopped && !HasConnectedOutput()) m_pGate->Leave(m_nGateId);
    return hr;
}

bool CFileSource::HasConnectedOutput() {
    for (const auto& pPin : m_Pins) {
        if (pPin->IsConnected()) return true;
    }
    return false;
}

void CFileSource::OnStreamStart() {
    for (const auto& pPin : m_Pins) pPin->Restart();
    m_Timeline.Restart();
    CAutoLock error(&m_csError);
    m_strError.clear();
}

std::string CFileSource::StreamError() const {
    CAutoLock lock(&m_csError);
    return m_strError;
}

long CFileSource::DeliveredCount() const {
    long nDelivered = 0;
    for (const auto& pPin : m_Pins) nDelivered += pPin->DeliveredCount();
    return nDelivered;
}

void CFileSource::Stream() {
    // The streams of pins left unconnected are not read out in this run.
    for (const auto& pPin : m_Pins)
        m_pFile->Stream(pPin->StreamIndex())->discard = pPin->IsConnected() ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (Rewind()) DeliverAll();
    m_pGate->Leave(m_nGateId);
}

bool CFileSource::Rewind() {
    if (m_bReadBefore && av_seek_frame(m_pFile->Context(), -1, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        Fail("cannot read " + m_pFile->Path() + " again from its start");
        return false;
    }
    m_bReadBefore = true;
    return true;
}

bool CFileSource::DeliverAll() {
    const AVPacketHolder pPacket = NewPacket();
    if (!pPacket) {
        Fail("out of memory");
        return false;
    }
    bool bEnd = false;
    while (!StopRequested()) {
        if (!ReadAhead(pPacket.get(), &bEnd)) return false;
        // At the end of the file a pin holding nothing more (not even a VOP left
        // from unpacking) has ended.
        if (bEnd) {
            for (const auto& pPin : m_Pins) {
                if (pPin->IsConnected() && !pPin->HasPacket() && !pPin->HoldRest()) pPin->EndStream();
            }
        }
        CFileSourcePin* pPin = EarliestPin();
        if (!pPin) return true;
        // A stream far ahead sends its next sample now: the others' samples before
        // it then need not wait for it downstream.
        if (CFileSourcePin* pAhead = PinFarAhead(pPin->NextStart()))
            pPin = pAhead;
        else if (!m_pGate->WaitTurn(m_nGateId, pPin->NextStart()))
            return false;
        std::string error;
        const long nPacket = pPin->DeliveredCount() + 1;
        const HRESULT hr = pPin->DeliverNext(&error);
        if (!error.empty()) Fail(m_pFile->Path() + ": " + error);
        // S_FALSE: the multiplexer takes no more data (stopping or flushing). A
        // failure while the graph runs is a refusal that ends the run.
        else if (FAILED(hr) && !StopRequested())
            Fail("the multiplexer refused packet " + std::to_string(nPacket) + " of " + m_pFile->Path() + " stream " +
                 std::to_string(pPin->StreamIndex()) + ": " + HResultText(hr));
        if (hr != S_OK) return false;
    }
    return false;
}

bool CFileSource::ReadAhead(AVPacket* pPacket, bool* pbEnd) {
    while (!StopRequested()) {
        if (!ReadOwnPackets(pPacket)) return false;
        if (*pbEnd || !SomePinNeedsPacket()) break;
        if (CFileSourcePin* pStarved = StarvedPin()) {
            if (!LetReadOnItsOwn(pStarved)) return false;
            continue;
        }
        // libavformat often gives its reason only in its log, which is kept per
        // thread: this streaming thread's own, cleared before each read.
        TakeLibavError();
        const int result = m_pFile->ReadPacket(pPacket);
        if (result == AVERROR_EOF) {
            *pbEnd = true;
            break;
        }
        if (result < 0) {
            Fail("cannot read " + m_pFile->Path() + ": " + LibavFailureText(result));
            return false;
        }
        CFileSourcePin* pPin = PinOfStream(pPacket->stream_index);
        const bool bTaken = pPin && TakesFromFile(*pPin);
        if (bTaken) m_Timeline.Correct(pPacket->stream_index, &pPacket->pts, &pPacket->dts, pPacket->duration);
        const int held = bTaken ? pPin->Hold(pPacket) : 0;
        if (held < 0) {
            av_packet_unref(pPacket);
            Fail(held == AVERROR(ENOMEM) ? "out of memory"
                                         : "cannot read " + m_pFile->Path() + " stream " +
                                               std::to_string(pPacket->stream_index) + ": " + LibavFailureText(held));
            return false;
        }
        av_packet_unref(pPacket);
    }
    return true;
}

bool CFileSource::SomePinNeedsPacket() const {
    for (const auto& pPin : m_Pins) {
        if (TakesFromFile(*pPin) && !pPin->HasPacket()) return true;
    }
    return false;
}

bool CFileSource::TakesFromFile(const CFileSourcePin& pin) {
    return pin.IsConnected() && !pin.Ended() && !pin.ReadsOnItsOwn();
}

bool CFileSource::ReadOwnPackets(AVPacket* pPacket) {
    for (const auto& pPin : m_Pins) {
        if (!pPin->ReadsOnItsOwn() || pPin->Ended() || pPin->HasPacket()) continue;
        TakeLibavError();
        const int result = pPin->ReadOwnPacket(pPacket);
        if (result == AVERROR_EOF) {
            if (!pPin->HoldRest()) pPin->EndStream();
        } else if (result < 0) {
            Fail(result == AVERROR(ENOMEM) ? "out of memory"
                                           : "cannot read " + m_pFile->Path() + ": " + LibavFailureText(result));
            return false;
        }
    }
    return true;
}

CFileSourcePin* CFileSource::StarvedPin() const {
    CFileSourcePin* pStarved = nullptr;
    bool bOtherHoldsTooMuch = false;
    for (const auto& pPin : m_Pins) {
        if (TakesFromFile(*pPin) && !pPin->HasPacket()) pStarved = pPin.get();
        if (pPin->HeldSpan() > SOURCE_MAX_HELD_SPAN) bOtherHoldsTooMuch = true;
    }
    return bOtherHoldsTooMuch ? pStarved : nullptr;
}

bool CFileSource::LetReadOnItsOwn(CFileSourcePin* pPin) {
    try {
        pPin->ReadOnItsOwn(m_pFile->Path());
    } catch (const MediaError& error) {
        Fail(error.what());
        return false;
    } catch (const std::bad_alloc&) {
        Fail("out of memory");
        return false;
    }
    // The file's read passes over the stream from now on.
    m_pFile->Stream(pPin->StreamIndex())->discard = AVDISCARD_ALL;
    return true;
}

CFileSourcePin* CFileSource::EarliestPin() const {
    CFileSourcePin* pEarliest = nullptr;
    for (const auto& pPin : m_Pins) {
        if (pPin->HasPacket() && (!pEarliest || pPin->NextStart() < pEarliest->NextStart())) pEarliest = pPin.get();
    }
    return pEarliest;
}

CFileSourcePin* CFileSource::PinFarAhead(REFERENCE_TIME tEarliest) const {
    for (const auto& pPin : m_Pins) {
        if (!pPin->HasPacket() || pPin->NextStart() - tEarliest <= SOURCE_MAX_HELD_SPAN) continue;
        REFERENCE_TIME tLast = 0;
        if (!pPin->LastDeliveredStart(&tLast) || tLast <= tEarliest) return pPin.get();
    }
    return nullptr;
}

CFileSourcePin* CFileSource::PinOfStream(int index) const {
    return index >= 0 && index < static_cast<int>(m_PinOfStream.size()) ? m_PinOfStream[index] : nullptr;
}

void CFileSource::Fail(const std::string& message) {
    {
        CAutoLock lock(&m_csError);
        if (m_strError.empty()) m_strError = message;
    }
    NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
}
