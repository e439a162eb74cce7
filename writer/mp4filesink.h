// CMp4FileSink: the packet sink of the MP4 File Writer filter. It holds the file
// name and the run's settings and makes a CMp4Writer for them when a run's output
// begins, so that every run writes the file anew (under a temporary name, renamed
// when the stream ends or, unless told to discard, when the graph stops first).
// The sink calls come under the renderer's receive lock, one at a time, like
// every sink's; the setters other than SetDiscardOnStop are called only while no
// run is under way (the filter stopped).
#pragma once

#include <atomic>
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
    // Whether a stop before the end of the stream removes the file (true) or
    // completes it (false, the default). Any time, from any thread: the stop reads it.
    void SetDiscardOnStop(bool bDiscard) { m_bDiscardOnStop = bDiscard; }
    // Fragmented output (0: a plain MP4) and the index before the media data, for
    // the next run's writer.
    void SetFragmentDuration(REFERENCE_TIME tFragment) { m_tFragment = tFragment; }
    void SetFastStart(bool bFastStart) { m_bFastStart = bFastStart; }
    REFERENCE_TIME FragmentDuration() const { return m_tFragment; }
    bool FastStart() const { return m_bFastStart; }

    // Creates the writer for the path (throws MediaError when the file cannot be
    // written or no path was set), then begins it.
    void Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) override;
    void Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) override;
    // Ends the writer (the file gets its name) and lets it go, also when it throws.
    void End() override;
    // Completes the file as End does, or removes it when the sink discards on stop.
    void Stop() override;
    // Lets an unfinished writer go, which removes its temporary file.
    void Abandon() override { m_pWriter.reset(); }

private:
    // The writer, if any, as a failure leaves it: taken from the sink, so that a
    // throw on the way out still lets it go.
    std::unique_ptr<CMp4Writer> TakeWriter();

    std::string m_strPath;
    bool m_bOrderByDecodeTime = true;
    std::atomic<bool> m_bDiscardOnStop{false};
    REFERENCE_TIME m_tFragment = 0;
    bool m_bFastStart = false;
    std::unique_ptr<CMp4Writer> m_pWriter;
};
