// CSourceFile: the read of one file, its pins' read-ahead and the choice of its
// next sample.
#include "source/sourcefile.h"

#include <new>

#include "libav/libavlog.h"
#include "libav/mediaerror.h"
#include "platform/strings.h"

namespace {

// Reads one file and decides the order in which its pins' samples leave. After Restart and Begin,
// a run alternates PrepareNext and DeliverNext: reading ahead fills the pins, a choice is made
// among the packets they hold, and delivery uses that choice up. A pin left without packets while
// another holds too long a span is moved to a read of its own. The end of the file is remembered,
// so that pins can deliver what they hold before they end.
std::vector<int> IndexesOf(const std::vector<FileSourceStream>& streams) {
    std::vector<int> indexes;
    for (const FileSourceStream& stream : streams) indexes.push_back(stream.index);
    return indexes;
}

}  // namespace

// The initializers of the timeline and the stream table use m_pFile, which therefore has to stay
// declared before them.
CSourceFile::CSourceFile(CFileSource* pFilter, CCritSec* pLock, std::unique_ptr<CMediaFile> pFile,
                         const std::vector<FileSourceStream>& streams, const std::wstring& pinPrefix)
    : m_pFile(std::move(pFile)),
      m_Timeline(TimelineOfFile(m_pFile->Context())),
      m_PinOfStream(m_pFile->StreamCount(), nullptr) {
    // One start time is worked out over all taken streams and given to each pin, which keeps the
    // offsets between streams.
    const int64_t tStart = CopyStartTime(m_pFile->Context(), IndexesOf(streams));
    for (const FileSourceStream& stream : streams) {
        m_Pins.push_back(std::make_unique<CFileSourcePin>(pFilter, pLock, *m_pFile, stream.index, stream.mt, tStart,
                                                          FormatNumberedName(pinPrefix.c_str(), stream.index)));
        m_PinOfStream[stream.index] = m_Pins.back().get();
    }
    for (int i = 0; i < m_pFile->StreamCount(); ++i) {
        if (!m_PinOfStream[i]) m_pFile->Stream(i)->discard = AVDISCARD_ALL;
    }
}

bool CSourceFile::HasConnectedOutput() const {
    for (const auto& pPin : m_Pins) {
        if (pPin->IsConnected()) return true;
    }
    return false;
}

long CSourceFile::DeliveredCount() const {
    long nDelivered = 0;
    for (const auto& pPin : m_Pins) nDelivered += pPin->DeliveredCount();
    return nDelivered;
}

// m_bReadBefore is left alone on purpose: it tells Begin that the file's position must go back to
// the start.
void CSourceFile::Restart() {
    for (const auto& pPin : m_Pins) pPin->Restart();
    m_Timeline.Restart();
    m_bEnd = false;
    m_Next = NextSample();
    m_bNextKnown = false;
}

bool CSourceFile::Begin(std::string* pError) {
    // Set anew for each run, as connections can change in between and LetReadOnItsOwn may have set
    // a stream to be discarded.
    for (const auto& pPin : m_Pins)
        m_pFile->Stream(pPin->StreamIndex())->discard = pPin->IsConnected() ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (m_bReadBefore && av_seek_frame(m_pFile->Context(), -1, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        *pError = "cannot read " + m_pFile->Path() + " again from its start";
        return false;
    }
    m_bReadBefore = true;
    return true;
}

bool CSourceFile::PrepareNext(AVPacket* pPacket, const std::atomic<bool>& bStop, std::string* pError) {
    if (m_bNextKnown) return true;
    if (!ReadAhead(pPacket, bStop, pError)) return false;
    m_Next = ChooseNext();
    // A stop can cut the read-ahead short, so a choice made then may rest on too few packets and
    // is not kept as known.
    m_bNextKnown = !bStop.load(std::memory_order_relaxed);
    return true;
}

// Needs a pin in Next(), so it is not to be called once PrepareNext has left that null.
HRESULT CSourceFile::DeliverNext(std::string* pError) {
    m_bNextKnown = false;
    return m_Next.pPin->DeliverNext(pError);
}

bool CSourceFile::ReadAhead(AVPacket* pPacket, const std::atomic<bool>& bStop, std::string* pError) {
    while (!bStop.load(std::memory_order_relaxed)) {
        // Pins with their own read are filled first, and also after the file's end, since their
        // reads go on independently of it.
        if (!ReadOwnPackets(pPacket, pError)) return false;
        if (m_bEnd || !SomePinNeedsPacket()) break;
        if (CFileSourcePin* pStarved = StarvedPin()) {
            if (!LetReadOnItsOwn(pStarved, pError)) return false;
            // Going round again lets ReadOwnPackets fetch the first packet of the pin just
            // switched.
            continue;
        }
        if (!ReadFilePacket(pPacket, pError)) return false;
    }
    if (m_bEnd) EndDrainedPins();
    return true;
}

bool CSourceFile::ReadFilePacket(AVPacket* pPacket, std::string* pError) {
    // libavformat often gives its reason only in its log, which is kept per
    // thread: this streaming thread's own, cleared before each read.
    TakeLibavError();
    const int result = m_pFile->ReadPacket(pPacket);
    if (result == AVERROR_EOF) {
        // The end is no failure: ReadAhead sees the flag, leaves its loop and ends the drained
        // pins.
        m_bEnd = true;
        return true;
    }
    if (result < 0) {
        *pError = "cannot read " + m_pFile->Path() + ": " + LibavFailureText(result);
        return false;
    }
    CFileSourcePin* pPin = PinOfStream(pPacket->stream_index);
    // Packets may still arrive for a stream without a pin, or for one that has ended or reads on
    // its own; they are dropped.
    const bool bTaken = pPin && TakesFromFile(*pPin);
    // The times are corrected before the pin holds the packet, because the ordering relies on
    // them.
    if (bTaken) m_Timeline.Correct(pPacket->stream_index, &pPacket->pts, &pPacket->dts, pPacket->duration);
    const int held = bTaken ? pPin->Hold(pPacket) : 0;
    if (held < 0) {
        *pError = held == AVERROR(ENOMEM) ? "out of memory"
                                          : "cannot read " + m_pFile->Path() + " stream " +
                                                std::to_string(pPacket->stream_index) + ": " + LibavFailureText(held);
    }
    av_packet_unref(pPacket);
    return held >= 0;
}

bool CSourceFile::SomePinNeedsPacket() const {
    for (const auto& pPin : m_Pins) {
        if (TakesFromFile(*pPin) && !pPin->HasPacket()) return true;
    }
    return false;
}

bool CSourceFile::TakesFromFile(const CFileSourcePin& pin) {
    return pin.IsConnected() && !pin.Ended() && !pin.ReadsOnItsOwn();
}

bool CSourceFile::ReadOwnPackets(AVPacket* pPacket, std::string* pError) {
    for (const auto& pPin : m_Pins) {
        if (!pPin->ReadsOnItsOwn() || pPin->Ended() || pPin->HasPacket()) continue;
        TakeLibavError();
        const int result = pPin->ReadOwnPacket(pPacket);
        if (result == AVERROR_EOF) {
            // A VOP left from unpacking is held as one more packet. Once it is delivered, the next
            // read meets the end again and the pin ends.
            if (!pPin->HoldRest()) pPin->EndStream();
        } else if (result < 0) {
            *pError = result == AVERROR(ENOMEM) ? "out of memory"
                                                : "cannot read " + m_pFile->Path() + ": " + LibavFailureText(result);
            return false;
        }
    }
    return true;
}

CFileSourcePin* CSourceFile::StarvedPin() const {
    CFileSourcePin* pStarved = nullptr;
    bool bOtherHoldsTooMuch = false;
    for (const auto& pPin : m_Pins) {
        // With several starved pins the last one is returned; ReadAhead's next round can find the
        // others.
        if (TakesFromFile(*pPin) && !pPin->HasPacket()) pStarved = pPin.get();
        if (pPin->HeldSpan() > SOURCE_MAX_HELD_SPAN) bOtherHoldsTooMuch = true;
    }
    return bOtherHoldsTooMuch ? pStarved : nullptr;
}

bool CSourceFile::LetReadOnItsOwn(CFileSourcePin* pPin, std::string* pError) {
    try {
        pPin->ReadOnItsOwn(m_pFile->Path());
    } catch (const MediaError& error) {
        *pError = error.what();
        return false;
    } catch (const std::bad_alloc&) {
        *pError = "out of memory";
        return false;
    }
    // The file's read passes over the stream from now on.
    m_pFile->Stream(pPin->StreamIndex())->discard = AVDISCARD_ALL;
    // Without this the demuxer would go on returning packets that TakesFromFile now refuses.
    return true;
}

void CSourceFile::EndDrainedPins() {
    for (const auto& pPin : m_Pins) {
        if (pPin->IsConnected() && !pPin->HasPacket() && !pPin->HoldRest()) pPin->EndStream();
    }
}

// Decides only among held packets; with none held it returns a null pin, which tells the caller
// that nothing is left.
NextSample CSourceFile::ChooseNext() const {
    NextSample next;
    next.pPin = EarliestPin();
    if (!next.pPin) return next;
    // A stream far ahead sends its next sample now: the others' samples before it
    // then need not wait for it downstream.
    if (CFileSourcePin* pAhead = PinFarAhead(next.pPin->NextStart())) {
        next.pPin = pAhead;
        next.bAtOnce = true;
    }
    return next;
}

CFileSourcePin* CSourceFile::EarliestPin() const {
    CFileSourcePin* pEarliest = nullptr;
    for (const auto& pPin : m_Pins) {
        // The strict comparison gives equal start times to the pin that comes first in m_Pins.
        if (pPin->HasPacket() && (!pEarliest || pPin->NextStart() < pEarliest->NextStart())) pEarliest = pPin.get();
    }
    return pEarliest;
}

CFileSourcePin* CSourceFile::PinFarAhead(REFERENCE_TIME tEarliest) const {
    for (const auto& pPin : m_Pins) {
        // With the earliest packet at 0 s, a pin whose next starts at 12 s qualifies, while one at
        // exactly 10 s does not.
        if (!pPin->HasPacket() || pPin->NextStart() - tEarliest <= SOURCE_MAX_HELD_SPAN) continue;
        REFERENCE_TIME tLast = 0;
        // This limits the exception to one sample: after the one at 12 s has gone, the pin waits
        // until the earliest start reaches 12 s.
        if (!pPin->LastDeliveredStart(&tLast) || tLast <= tEarliest) return pPin.get();
    }
    return nullptr;
}

CFileSourcePin* CSourceFile::PinOfStream(int index) const {
    // The table is sized at construction, while libavformat can add streams during reading for
    // some formats, so an index may lie past its end.
    return index >= 0 && index < static_cast<int>(m_PinOfStream.size()) ? m_PinOfStream[index] : nullptr;
}
