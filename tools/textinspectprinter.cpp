// The inspect printer's text format.
#include "tools/textinspectprinter.h"

#include "stream/streamdescribe.h"

// Writes the track table and the packets to m_out as plain text; a packet's line is built from
// both its parsed view and its sample info.
void CTextInspectPrinter::PrintTracks(const std::vector<BYTE>& block, const std::vector<MuxTrack>&) {
    m_out << DescribeTrackTable(block.data(), block.size()) << '\n';
}

void CTextInspectPrinter::PrintPacket(const MuxPacketView& packet, const MuxSampleInfo& info, long) {
    // The cast prints the id as a number; a byte type would come out as a character.
    m_out << "[Packet] streamId=" << int(packet.streamId) << " size=" << info.cbPacket
          << " payloadSize=" << packet.cbPayload << " start=" << info.tStart << " stop=" << info.tStop
          << " sync=" << (info.bSyncPoint ? 1 : 0) << " timeBlock=";
    if (packet.bTimeBlock)
        m_out << "T=" << packet.tTimeValue;
    else
        m_out << "none";
    m_out << '\n';
}
