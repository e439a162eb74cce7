// The inspect printer's JSON format.
#include "tools/jsoninspectprinter.h"

// Writes one JSON document in pieces: the first call opens the object and the packet array, each
// packet adds an element, and the last call closes both. The text is therefore complete JSON only
// after all three steps have run in that order.
void CJsonInspectPrinter::PrintTracks(const std::vector<BYTE>&, const std::vector<MuxTrack>& tracks) {
    m_out << "{\"tracks\": [";
    for (size_t i = 0; i < tracks.size(); ++i) {
        const MuxTrack& t = tracks[i];
        // The separator goes before an element, so no comma follows the last one. The cast prints
        // the BYTE id as a number, not a character.
        m_out << (i ? ",\n  " : "\n  ") << "{\"streamId\": " << int(t.streamId) << ", \"streamType\": " << t.streamType
              << ", \"rate\": " << t.rate << ", \"width\": " << t.width << ", \"height\": " << t.height
              << ", \"config\": \"" << HexString(t.config) << "\"}";
    }
    m_out << "],\n\"packets\": [";
}

void CJsonInspectPrinter::PrintPacket(const MuxPacketView& packet, const MuxSampleInfo& info, long nPacket) {
    m_out << (nPacket ? ",\n  " : "\n  ") << "{\"streamId\": " << int(packet.streamId)
          << ", \"size\": " << info.cbPacket << ", \"payloadSize\": " << packet.cbPayload
          << ", \"start\": " << info.tStart << ", \"stop\": " << info.tStop
          << ", \"sync\": " << (info.bSyncPoint ? "true" : "false") << ", \"timeBlock\": ";
    // Null keeps a packet without the block apart from one whose time is 0.
    if (packet.bTimeBlock)
        m_out << packet.tTimeValue;
    else
        m_out << "null";
    m_out << '}';
}

void CJsonInspectPrinter::PrintEnd(long nPackets) { m_out << "],\n\"packetCount\": " << nPackets << "}\n"; }
