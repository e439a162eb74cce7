// Text and JSON printing of the track table and the packets.
#include "tools/inspectprinter.h"

#include "stream/streamdescribe.h"
#include "tools/toolerror.h"

std::string HexString(const std::vector<BYTE>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (BYTE b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

void CInspectPrinter::Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) {
    if (m_bJson) {
        BeginJson(tracks);
    } else {
        m_out << DescribeTrackTable(block.data(), block.size()) << '\n';
    }
}

void CInspectPrinter::BeginJson(const std::vector<MuxTrack>& tracks) {
    m_out << "{\"tracks\": [";
    for (size_t i = 0; i < tracks.size(); ++i) {
        const MuxTrack& t = tracks[i];
        m_out << (i ? ",\n  " : "\n  ") << "{\"streamId\": " << int(t.streamId) << ", \"streamType\": " << t.streamType
              << ", \"rate\": " << t.rate << ", \"width\": " << t.width << ", \"height\": " << t.height
              << ", \"config\": \"" << HexString(t.config) << "\"}";
    }
    m_out << "],\n\"packets\": [";
}

void CInspectPrinter::Packet(const MuxTrack&, const MuxPacketView& packet, const MuxSampleInfo& info) {
    if (m_bJson) {
        m_out << (m_nPackets ? ",\n  " : "\n  ") << "{\"streamId\": " << int(packet.streamId)
              << ", \"size\": " << info.cbPacket << ", \"payloadSize\": " << packet.cbPayload
              << ", \"start\": " << info.tStart << ", \"stop\": " << info.tStop
              << ", \"sync\": " << (info.bSyncPoint ? "true" : "false") << ", \"timeBlock\": ";
        if (packet.bTimeBlock)
            m_out << packet.tTimeValue;
        else
            m_out << "null";
        m_out << '}';
    } else {
        m_out << "[Packet] streamId=" << int(packet.streamId) << " size=" << info.cbPacket
              << " payloadSize=" << packet.cbPayload << " start=" << info.tStart << " stop=" << info.tStop
              << " sync=" << (info.bSyncPoint ? 1 : 0) << " timeBlock=";
        if (packet.bTimeBlock)
            m_out << "T=" << packet.tTimeValue;
        else
            m_out << "none";
        m_out << '\n';
    }
    ++m_nPackets;
    if (!m_out) throw ToolError("cannot write to standard output");
}

void CInspectPrinter::End() {
    if (m_bJson) m_out << "],\n\"packetCount\": " << m_nPackets << "}\n";
    m_out.flush();
    if (!m_out) throw ToolError("cannot write to standard output");
}
