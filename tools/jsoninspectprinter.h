// CJsonInspectPrinter: one JSON document:
//   {"tracks": [{"streamId": 1, "streamType": 0, "rate": 25000, "width": 176,
//                "height": 144, "config": "000001b0..."}, ...],
//    "packets": [{"streamId": 1, "size": 1018, "payloadSize": 1000, "start": 0,
//                 "stop": 400000, "sync": true, "timeBlock": 0}, ...],
//    "packetCount": 25}
// ("timeBlock" is T, or null for a packet without the time block).
#pragma once

#include "tools/inspectprinter.h"

class CJsonInspectPrinter : public CInspectPrinter {
public:
    explicit CJsonInspectPrinter(std::ostream& out) : CInspectPrinter(out) {}

private:
    void PrintTracks(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) override;
    void PrintPacket(const MuxPacketView& packet, const MuxSampleInfo& info, long nPacket) override;
    void PrintEnd(long nPackets) override;
};
