// A stream's own read of its file.
#include "source/streamreader.h"

CStreamReader::CStreamReader(const std::string& path, int index, int64_t nTaken)
    : m_File(path), m_Timeline(TimelineOfFile(m_File.Context())), m_nIndex(index), m_nToPass(nTaken) {
    for (int i = 0; i < m_File.StreamCount(); ++i) {
        if (i != m_nIndex) m_File.Stream(i)->discard = AVDISCARD_ALL;
    }
}

int CStreamReader::Read(AVPacket* pPacket) {
    for (;;) {
        const int result = m_File.ReadPacket(pPacket);
        if (result < 0) return result;
        if (pPacket->stream_index == m_nIndex) {
            // Passed-over packets are corrected too: the corrections depend on
            // the packets before.
            m_Timeline.Correct(m_nIndex, &pPacket->pts, &pPacket->dts, pPacket->duration);
            if (m_nToPass == 0) return result;
            --m_nToPass;
        }
        av_packet_unref(pPacket);
    }
}
