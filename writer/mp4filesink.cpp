// The MP4 File Writer's sink: one CMp4Writer per run.
#include "writer/mp4filesink.h"

#include "libav/mediaerror.h"

void CMp4FileSink::Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) {
    m_pWriter.reset();
    if (m_strPath.empty()) throw MediaError("no output file name was set");
    m_pWriter = std::make_unique<CMp4Writer>(m_strPath);
    m_pWriter->SetOrderByDecodeTime(m_bOrderByDecodeTime);
    // The stop action is read when the stop comes (Stop), not here.
    m_pWriter->SetFragmentDuration(m_tFragment);
    m_pWriter->SetFastStart(m_bFastStart);
    m_pWriter->Begin(block, tracks);
}

void CMp4FileSink::Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) {
    if (!m_pWriter) throw MediaError("MP4 output has not begun");
    m_pWriter->Packet(track, packet, info);
}

std::unique_ptr<CMp4Writer> CMp4FileSink::TakeWriter() {
    if (!m_pWriter) throw MediaError("MP4 output has not begun");
    return std::move(m_pWriter);
}

void CMp4FileSink::End() { TakeWriter()->End(); }

void CMp4FileSink::Stop() {
    std::unique_ptr<CMp4Writer> pWriter = TakeWriter();
    if (m_bDiscardOnStop) return;  // its destruction removes the temporary file
    pWriter->End();
}
