// The renderer's calls into the MP4 writer, one sample at a time.
#include "mp4writerdrive.h"

#include "libav/libav.h"
#include "libav/mediaerror.h"
#include "mp4/mp4writer.h"
#include "stream/compositionoffset.h"
#include "stream/packetreader.h"
#include "stream/tracktablereader.h"

// Parses the track table, then takes each sample through track lookup, packet split and write into
// one CMp4Writer before ending the file. The first refused table, packet under two bytes, unknown
// stream id or MediaError gives false, and the samples after it are not written.
bool DriveMp4Writer(const std::string& path, const std::vector<BYTE>& block, const std::vector<DrivenSample>& samples) {
    std::vector<MuxTrack> tracks;
    std::string error;
    if (!ParseTrackTable(block.data(), block.size(), &tracks, &error)) return false;
    try {
        CMp4Writer writer(path);
        writer.Begin(block, tracks);
        for (const DrivenSample& s : samples) {
            if (s.packet.size() < 2) return false;
            const MuxTrack* pTrack = FindTrack(tracks, s.packet[0]);
            if (!pTrack) return false;
            MuxSampleInfo info;
            info.bHasTime = s.bHasTime;
            // Without times the start is 0, and the split below then looks for a time block
            // computed from 0.
            info.tStart = s.bHasTime ? s.tStart : 0;
            info.tStop = s.bHasTime ? s.tStop : 0;
            if (s.bHasTime && s.bHasMediaTime)
                info.bHasPresentationTime = PresentationTime(info.tStart, s.tOffset, &info.tPresentation);
            info.bSyncPoint = s.bSyncPoint;
            info.cbPacket = s.packet.size();
            MuxPacketView view;
            // The result is not tested because the size check above already ensures the two-byte
            // head that a split needs.
            SplitMuxPacket(s.packet.data(), s.packet.size(), pTrack->rate, info.tStart, &view);
            writer.Packet(*pTrack, view, info);
        }
        writer.End();
        return true;
    } catch (const MediaError&) {
        return false;
    }
}

void QuietLibav() { av_log_set_level(AV_LOG_QUIET); }
