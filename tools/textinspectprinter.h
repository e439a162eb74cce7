// CTextInspectPrinter: the track table as src/stream describes it, then one line
// per packet:
//   [Packet] streamId=1 size=1018 payloadSize=1000 start=0 stop=400000 sync=1 timeBlock=none
// ("timeBlock=T=<value>" for a packet with the time block).
#pragma once

#include "tools/inspectprinter.h"

class CTextInspectPrinter : public CInspectPrinter {
public:
    explicit CTextInspectPrinter(std::ostream& out) : CInspectPrinter(out) {}

private:
    void PrintTracks(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) override;
    void PrintPacket(const MuxPacketView& packet, const MuxSampleInfo& info, long nPacket) override;
    void PrintEnd(long) override {}
};
