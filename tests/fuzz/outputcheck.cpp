// The sample-path fuzz target's check of the multiplexer's output.
#include "outputcheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "stream/bytes.h"
#include "tesselmux/muxguids.h"
#include "stream/packet.h"

// Compares the renderer's samples with the packets announced through Expect and aborts at the
// first difference. Take hands each new sample to TakeOne, which adopts an attached media type,
// finds the input by the packet's first byte, pops that input's oldest expected packet and
// compares the two; CheckSplit then splits the sample with the current table. Inputs and a table
// must be set, and a packet expected, before the Take that meets it.
void CheckInvariant(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "sample path invariant violated: %s\n", what);
    std::abort();
}

void COutputCheck::AddInput(BYTE streamId) {
    // The index is the queue count before the push, so the first input gets 0 and the second 1;
    // both vectors grow together, so one index serves both.
    m_InputOfStream[streamId] = m_Queued.size();
    m_Queued.emplace_back();
    m_Direct.emplace_back();
}

void COutputCheck::SetConnectionType(const AM_MEDIA_TYPE& mt) { SetTable(mt); }

void COutputCheck::BeginRun(bool bQueued) {
    m_bQueued = bQueued;
    // Only the time order starts afresh; expected packets, the table and the count of samples
    // taken carry over.
    m_bHasLastStart = false;
}

void COutputCheck::SetTable(const AM_MEDIA_TYPE& mt) {
    CheckInvariant(IsEqualGUID(mt.majortype, MEDIATYPE_Stream) && IsEqualGUID(mt.subtype, MEDIASUBTYPE_Mpeg4MuxStream) &&
              IsEqualGUID(mt.formattype, FORMAT_Mpeg4MuxTrackTable),
          "the output's media type is the multiplexed stream's");
    std::string error;
    CheckInvariant(ReadStreamTrackTable(mt.pbFormat, mt.cbFormat, &m_Table, &error), "the track table reads as whole");
}

void COutputCheck::Take(const CTestRenderer& renderer) {
    // The range is fetched once, before m_nTaken moves, so counting inside the loop skips nothing.
    for (const TestSample& s : renderer.ReceivedSamplesFrom(m_nTaken)) {
        TakeOne(s);
        ++m_nTaken;
    }
}

void COutputCheck::TakeOne(const TestSample& s) {
    if (s.bHasMediaType) SetTable(s.mediaType);
    CheckInvariant(s.bHasTime, "every packet has its sample's times");
    // Must come before the stream id is read from byte 0.
    CheckInvariant(s.bytes.size() >= MUX_PACKET_HEAD_SIZE, "every packet holds its head");
    const auto input = m_InputOfStream.find(s.bytes[0]);
    CheckInvariant(input != m_InputOfStream.end(), "the packet's stream id is an input's");
    // Packets still queued from a queued run (left only when the filter was
    // started again before its stop disposed of them) leave before the input's
    // next one.
    std::deque<ExpectedPacket>& pending =
        m_Queued[input->second].empty() ? m_Direct[input->second] : m_Queued[input->second];
    CheckInvariant(!pending.empty(), "a packet comes only from an accepted sample, once");
    // Moved out first, since pop_front destroys the element that pending.front() refers to.
    const ExpectedPacket e = std::move(pending.front());
    pending.pop_front();
    CheckInvariant(s.bytes == e.packet, "the packet is the input's next sample framed with the format it was taken in with");
    CheckInvariant(s.tStart == e.tStart && s.tStop == e.tStop, "the packet has its sample's start and stop");
    CheckInvariant(s.bSyncPoint == e.bSyncPoint, "the packet is a sync point exactly when its sample is");
    CheckSplit(s, e);
    if (m_bQueued) {
        // Equal starts pass, and the first sample of a run has nothing to be compared with.
        CheckInvariant(!m_bHasLastStart || s.tStart >= m_tLastStart, "queued output never goes back in time within a run");
        m_bHasLastStart = true;
        m_tLastStart = s.tStart;
    }
}

void COutputCheck::CheckSplit(const TestSample& s, const ExpectedPacket& e) const {
    const StreamTrack* pTrack = FindStreamTrack(m_Table, s.bytes[0]);
    CheckInvariant(pTrack != nullptr, "the track table that applies holds the packet's stream");
    StreamPacket view;
    CheckInvariant(SplitStreamPacket(s.bytes.data(), s.bytes.size(), pTrack->rate, s.tStart, &view), "the packet splits");
    // For example, a 20-byte payload without a time block makes a 22-byte packet; misread, it
    // leaves 4 bytes of payload, and 4 + 16 equals 22 - 2.
    if (view.bTimeBlock != e.bTimeBlock && !e.bTimeBlock) {
        // The table does not say whether a stream carries the time block: a payload
        // that begins with T twice reads as one. Nothing else may differ.
        CheckInvariant(view.cbPayload + MUX_TIME_BLOCK_SIZE == s.bytes.size() - MUX_PACKET_HEAD_SIZE,
              "a payload read as a time block is the only misreading the format allows");
        return;
    }
    CheckInvariant(view.bTimeBlock == e.bTimeBlock, "the table's rate finds the packet's time block");
    // The length of an empty payload's packet is the head alone: 2 bytes, or 18 with a time block.
    const size_t cbHead = PacketLength(0, e.bTimeBlock);
    CheckInvariant(view.cbPayload == e.packet.size() - cbHead &&
              std::equal(view.pPayload, view.pPayload + view.cbPayload, e.packet.begin() + cbHead),
          "the packet splits into its sample's payload");
}
