// Stand-in media for the tool's tests.
#include "testmedia.h"

#include "mp4/mp4writer.h"
#include "stream/muxstreamtypes.h"

namespace {

// The config is only a visual object sequence start code (00 00 01 B0) and its profile byte. It
// holds no frame size, so width and height are set apart from it.
MuxTrack VideoTrack(BYTE streamId) {
    MuxTrack video;
    video.streamId = streamId;
    video.streamType = MUXSTREAM_MPEG4_VIDEO;
    video.rate = 25000;
    video.width = 176;
    video.height = 144;
    video.config = {0x00, 0x00, 0x01, 0xB0, 0x01};
    return video;
}

MuxTrack AudioTrack(BYTE streamId) {
    MuxTrack audio;
    audio.streamId = streamId;
    audio.streamType = MUXSTREAM_MPEG_AUDIO;
    audio.rate = 44100;
    audio.config = {0xEA, 0x16, 0x00};  // Layer II, 44.1 kHz, stereo
    return audio;
}

// The view points at the caller's bytes without copying them, so pPayload must stay valid until
// Packet returns.
void WriteFrame(CMp4Writer* pWriter, const MuxTrack& track, const BYTE* pPayload, size_t cb, REFERENCE_TIME tStart,
                REFERENCE_TIME tLength, bool bSync) {
    MuxPacketView view;
    view.streamId = track.streamId;
    view.pPayload = pPayload;
    view.cbPayload = cb;
    MuxSampleInfo info;
    info.tStart = tStart;
    info.tStop = tStart + tLength;
    info.bSyncPoint = bSync;
    pWriter->Packet(track, view, info);
}

}  // namespace

// Multiplying before dividing keeps the truncation from adding up, and the cast comes first
// because 1152 * 10000000 alone does not fit 32 bits. Frame 1 starts at 261224, frame 3 at 783673,
// one unit past 3 * kTestAudioFrame.
REFERENCE_TIME TestAudioFrameStart(int n) { return static_cast<REFERENCE_TIME>(n) * 1152 * 10000000 / 44100; }

void WriteTestMp4(const std::string& path, int nVideoFrames, int nAudioFrames, REFERENCE_TIME tVideoFrom,
                  REFERENCE_TIME tAudioFrom) {
    std::vector<MuxTrack> tracks;
    // Ids count the tracks present: video 1 and audio 2, or audio 1 when there is no video.
    if (nVideoFrames > 0) tracks.push_back(VideoTrack(static_cast<BYTE>(tracks.size() + 1)));
    if (nAudioFrames > 0) tracks.push_back(AudioTrack(static_cast<BYTE>(tracks.size() + 1)));
    CMp4Writer writer(path);
    writer.Begin({}, tracks);
    int v = 0, a = 0;
    // In order of start times, as a multiplexer sends them.
    while (v < nVideoFrames || a < nAudioFrames) {
        const REFERENCE_TIME tVideo = tVideoFrom + v * kTestVideoFrame, tAudio = tAudioFrom + TestAudioFrameStart(a);
        // A finished track yields to the other, and equal starts go to video. With both offsets 0
        // the order is video 0, audio 0, audio 1 (261224), video 1 (400000), audio 2 (522448).
        const bool bVideo = a >= nAudioFrames || (v < nVideoFrames && tVideo <= tAudio);
        if (bVideo) {
            const BYTE payload[5] = {0x00, 0x00, 0x01, 0xB6, static_cast<BYTE>(v)};
            WriteFrame(&writer, tracks.front(), payload, sizeof(payload), tVideo, kTestVideoFrame, v % 12 == 0);
            ++v;
        } else {
            const BYTE frame[4] = {0xFF, 0xFD, 0x00, static_cast<BYTE>(a)};
            WriteFrame(&writer, tracks.back(), frame, sizeof(frame), tAudio, kTestAudioFrame, true);
            ++a;
        }
    }
    writer.End();
}
