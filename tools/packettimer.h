// CPacketTimer: the start and stop time (100 ns units) of each demuxed packet of
// one stream, in the order the demuxer returns them.
#pragma once

#include "platform/platform.h"
#include "tools/libav.h"

class CPacketTimer {
public:
    // Times the packets of pStream (not owned; it must outlive the timer).
    explicit CPacketTimer(const AVStream* pStream);

    // The packet's start and stop as the file times it: its dts, else its pts, else
    // the previous stop; the stop is the start plus its duration (1 when it has none).
    void Times(const AVPacket& packet, REFERENCE_TIME* ptStart, REFERENCE_TIME* ptStop);
    // Forgets the previous stop: the stream starts again from its beginning.
    void Restart() { m_tNextStart = 0; }

private:
    const AVStream* m_pStream;
    REFERENCE_TIME m_tNextStart = 0;  // for packets without a time stamp
};
