// CMp4FileSink: the packet sink of the MP4 File Writer filter. It holds the file
// name and makes a CMp4Writer for it when a run's output begins, so that every run
// writes the file anew (under a temporary name, renamed when the stream ends).
// Called under the renderer's receive lock, one call at a time, like every sink.
#pragma once

#include <memory>
#include <string>

#include "mp4/mp4writer.h"
#include "mp4/packetsink.h"

class CMp4FileSink : public CPacketSink {
public:
    // The UTF-8 path the next run writes; empty when none was set.
    void SetPath(const std::string& path) { m_strPath = path; }
    const std::string& Path() const { return m_strPath; }
    // Whether the next run's writer orders the packets by decode time itself
    // (CMp4Writer::SetOrderByDecodeTime): for packets that may come out of that order.
    void SetOrderByDecodeTime(bool bOrder) { m_bOrderByDecodeTime = bOrder; }

    // Creates the writer for the path (throws MediaError when the file cannot be
    // written or no path was set), then begins it.
    void Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) override;
    void Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) override;
    // Ends the writer (the file gets its name) and lets it go.
    void End() override;
    // Lets an unfinished writer go, which removes its temporary file.
    void Abandon() { m_pWriter.reset(); }

private:
    std::string m_strPath;
    bool m_bOrderByDecodeTime = true;
    std::unique_ptr<CMp4Writer> m_pWriter;
};
