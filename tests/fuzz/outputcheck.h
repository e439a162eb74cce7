// COutputCheck: what the sample-path fuzz target expects of the multiplexer's
// output, and the check of every sample the renderer received. Each input's
// accepted samples are expected in arrival order (a sample taken in pass-through
// mode leaves at once, after the packets its input still had queued from a queued
// run), each framed with the format its
// input held once the sample was taken in. Every output sample must be the next
// expected one of its stream, byte for byte, with its times and sync point; it
// must split back into its payload with the track table that applies to it (the
// table of the last media type the output carried: the connection type, or the
// type attached to an earlier or the same sample); and in queued mode start times
// never go back within a run. A violation aborts: a fuzz finding.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "base/mediatype.h"
#include "streamreader.h"
#include "testrenderer.h"

// Aborts, naming the invariant, when condition is false.
void CheckInvariant(bool condition, const char* what);

struct ExpectedPacket {
    std::vector<BYTE> packet;  // as framed: stream id, 0, the time block if any, the payload
    bool bTimeBlock = false;
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;
    bool bSyncPoint = false;
};

class COutputCheck {
public:
    // An input numbered in the order of the calls, whose packets carry streamId.
    void AddInput(BYTE streamId);
    // The output's media type as connected; its table applies until a sample
    // carries another.
    void SetConnectionType(const AM_MEDIA_TYPE& mt);
    // A new run (or a flush) in this mode: start times may begin again lower.
    void BeginRun(bool bQueued);
    // A sample the input took in queued mode, or one it took in pass-through mode
    // and so sent at once.
    void Expect(size_t input, ExpectedPacket packet, bool bQueued) {
        (bQueued ? m_Queued : m_Direct)[input].push_back(std::move(packet));
    }
    // The input's packets still queued are gone (its end of flush, or a stop).
    void Flushed(size_t input) { m_Queued[input].clear(); }
    // The input's n oldest queued packets are lost (no output buffer to be had).
    void Lost(size_t input, size_t n) { m_Queued[input].erase(m_Queued[input].begin(), m_Queued[input].begin() + n); }
    size_t Queued(size_t input) const { return m_Queued[input].size(); }
    size_t Direct(size_t input) const { return m_Direct[input].size(); }
    // Checks the samples the renderer received since the last call.
    void Take(const CTestRenderer& renderer);

private:
    void TakeOne(const TestSample& s);
    void SetTable(const AM_MEDIA_TYPE& mt);
    void CheckSplit(const TestSample& s, const ExpectedPacket& e) const;

    std::map<BYTE, size_t> m_InputOfStream;
    std::vector<std::deque<ExpectedPacket>> m_Queued;
    std::vector<std::deque<ExpectedPacket>> m_Direct;
    std::vector<StreamTrack> m_Table;
    size_t m_nTaken = 0;
    bool m_bQueued = true;
    bool m_bHasLastStart = false;
    REFERENCE_TIME m_tLastStart = 0;
};
