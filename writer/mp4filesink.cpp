// The MP4 File Writer's sink: one CMp4Writer per run.
#include "writer/mp4filesink.h"

#include "libav/mediaerror.h"

void CMp4FileSink::Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) {
    m_pWriter.reset();
    if (m_strPath.empty()) throw MediaError("no output file name was set");
    m_pWriter = std::make_unique<CMp4Writer>(m_strPath);
    m_pWriter->SetOrderByDecodeTime(m_bOrderByDecodeTime);
    m_pWriter->Begin(block, tracks);
}

void CMp4FileSink::Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) {
    if (!m_pWriter) throw MediaError("MP4 output has not begun");
    m_pWriter->Packet(track, packet, info);
}

void CMp4FileSink::End() {
    if (!m_pWriter) throw MediaError("MP4 output has not begun");
    m_pWriter->End();
    m_pWriter.reset();
}
