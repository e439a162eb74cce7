// Packet times from the demuxer's time stamps.
#include "tools/packettimer.h"

namespace {
const AVRational kReferenceTimeBase{1, 10000000};
}

CPacketTimer::CPacketTimer(const AVStream* pStream) : m_pStream(pStream) {}

void CPacketTimer::Times(const AVPacket& packet, REFERENCE_TIME* ptStart, REFERENCE_TIME* ptStop) {
    const AVRational timeBase = m_pStream->time_base;
    // Decode times: samples leave in decode order, and with reordered (B) frames
    // only the decode times increase from one sample to the next.
    const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    REFERENCE_TIME tStart = m_tNextStart;
    if (stamp != AV_NOPTS_VALUE) tStart = av_rescale_q(stamp, timeBase, kReferenceTimeBase);
    REFERENCE_TIME tLength = packet.duration > 0 ? av_rescale_q(packet.duration, timeBase, kReferenceTimeBase) : 0;
    if (tLength <= 0) tLength = 1;
    *ptStart = tStart;
    *ptStop = tStart + tLength;
    m_tNextStart = *ptStop;
}
