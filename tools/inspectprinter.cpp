// The inspect printer's shared steps and the choice of format.
#include "tools/inspectprinter.h"

#include "tools/jsoninspectprinter.h"
#include "tools/textinspectprinter.h"
#include "tools/toolerror.h"

// Passes packets from the multiplexer to a format class through virtual steps, and keeps the
// running packet number so that no format counts for itself. The stream is tested after each
// packet and after the final flush; its failure state stays set, so a track table that could not
// be written shows at the next test.
std::unique_ptr<CInspectPrinter> CInspectPrinter::Make(std::ostream& out, bool bJson) {
    if (bJson) return std::make_unique<CJsonInspectPrinter>(out);
    return std::make_unique<CTextInspectPrinter>(out);
}

void CInspectPrinter::Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) {
    PrintTracks(block, tracks);
}

void CInspectPrinter::Packet(const MuxTrack&, const MuxPacketView& packet, const MuxSampleInfo& info) {
    PrintPacket(packet, info, m_nPackets);
    ++m_nPackets;
    CheckWritten();
}

void CInspectPrinter::End() {
    PrintEnd(m_nPackets);
    m_out.flush();
    CheckWritten();
}

void CInspectPrinter::CheckWritten() const {
    if (!m_out) throw ToolError("cannot write to standard output");
}

// The high half of a byte comes first: 0x1b gives digits 1 and 11, "1b".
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
