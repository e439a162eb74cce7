// CInspectPrinter: prints what the multiplexer sends instead of writing a file —
// the track table, then one line per packet (stream id, packet size, payload
// size, start, stop, sync point, time block), as text or as one JSON document:
//   {"tracks": [{"streamId": 1, "streamType": 0, "rate": 25000, "width": 176,
//                "height": 144, "config": "000001b0..."}, ...],
//    "packets": [{"streamId": 1, "size": 1018, "payloadSize": 1000, "start": 0,
//                 "stop": 400000, "sync": true, "timeBlock": 0}, ...],
//    "packetCount": 25}
// ("timeBlock" is T, or null for a packet without the time block).
#pragma once

#include <ostream>

#include "mp4/packetsink.h"

class CInspectPrinter : public CPacketSink {
public:
    // Prints to out, which must outlive the printer.
    CInspectPrinter(std::ostream& out, bool bJson) : m_out(out), m_bJson(bJson) {}

    void Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) override;
    void Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) override;
    void End() override;

private:
    void BeginJson(const std::vector<MuxTrack>& tracks);

    std::ostream& m_out;
    bool m_bJson;
    long m_nPackets = 0;
};

// Lower-case hex digits of the bytes, no separators.
std::string HexString(const std::vector<BYTE>& bytes);
