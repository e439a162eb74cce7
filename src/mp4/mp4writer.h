// CMp4Writer: writes the multiplexer's tracks and packets as an MP4 file with
// libavformat: an MP4, or by the output's extension an .m4a or a 3GPP file
// (outputformat.h). Each track's stream type becomes its codec (trackcodec.h:
// MPEG-4 Visual, MPEG audio, H.264, AAC, H.263, AMR) with the track's
// configuration as decoder configuration. Decode times come from the sample start times, presentation times from
// the samples' presentation times where given (composition offsets); times before
// 0 (B-frame delay, encoder delay of audio) become edit lists as libavformat
// writes them. Tags are copied as libavformat's mp4 muxer keeps them, so are the
// input streams' details and the chapters where the caller gives them, and media
// that MP4 allows only unofficially (MPEG-2.5 audio at 8 to 12 kHz) are written.
// The bytes reach the file on a writer thread (CBackgroundOutput), beside the
// streaming thread that muxes. The file is written under a temporary name in the
// output's directory and renamed to the output only when complete; a writer
// destroyed before End succeeded removes the temporary file. A stop of the graph
// before the end of the stream completes the file with what was written, or
// removes it when the writer was told to discard it.
//
// Fragmented recording (SetFragmentDuration): libavformat's fragmented mp4
// (an empty initial moov, then a moof and mdat per fragment), each fragment
// handed to the file as soon as it is made, so that a recording cut off (the
// process killed) leaves a temporary file that plays up to its last fragment. At
// a clean End the file becomes an ordinary MP4 in place (see fragmentfinaliser.h):
// the index that a plain recording of the same packets has (kept by a second,
// plain-mode muxer that writes no media data, CIndexShadow) is appended, its
// chunk offsets pointing into the fragments' media data, and the fragments' boxes
// become free boxes. Fast start (SetFastStart): libavformat's, which moves the
// media data once the index is known, reading the file back by its name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "libav/holders.h"
#include "libav/libav.h"
#include "mp4/backgroundoutput.h"
#include "mp4/chapter.h"
#include "mp4/indexshadow.h"
#include "mp4/metadatatags.h"
#include "mp4/outputformat.h"
#include "mp4/packetsink.h"
#include "mp4/streamdetails.h"

class CMp4Writer : public CPacketSink {
public:
    // Creates the temporary file now, so that an output that cannot be written is
    // known before any work. Throws MediaError ("cannot write PATH: reason").
    explicit CMp4Writer(const std::string& path);
    ~CMp4Writer() override;
    CMp4Writer(const CMp4Writer&) = delete;
    CMp4Writer& operator=(const CMp4Writer&) = delete;

    // Tags for the file and, in track table order, for each track (fewer lists
    // than tracks leave the rest untagged). Before Begin.
    void SetTags(const MetadataTags& fileTags, const std::vector<MetadataTags>& trackTags);
    // What each track's input stream tells beyond the track table, in track table
    // order (see streamdetails.h; fewer than tracks leave the rest as the table
    // gives them). Before Begin.
    void SetStreamDetails(const std::vector<StreamDetails>& details) { m_Details = details; }
    // The file's chapters: a chapter track (its text samples in the first
    // fragment of a fragmented recording, whose index is rewritten with it) and
    // libavformat's chpl. Before Begin.
    void SetChapters(const std::vector<Chapter>& chapters) { m_Chapters = chapters; }
    // On for packets that may come in another order than their decode times across
    // streams (the multiplexer's pass-through mode sends them as the inputs deliver
    // them): the writer orders them itself through libavformat's interleaving queue
    // (a copy each), so that the file's layout does not depend on thread timing.
    // Off by default: the multiplexer's queued mode has ordered them, and each is
    // written at once from the sample.
    void SetOrderByDecodeTime(bool bOrder) { m_bOrderByDecodeTime = bOrder; }
    // Before Begin. A positive duration (100 ns units) records in fragments: a
    // fragment ends at the first sync sample of the first video track at least
    // tFragment after its start (with no video track, at the first sample at least
    // tFragment after it, every MPEG audio frame being a sync sample), and goes to
    // the file at once. 0, the default, writes a plain MP4; a negative duration is
    // refused by Begin. Either way End leaves an ordinary MP4 with the same samples
    // and times.
    void SetFragmentDuration(REFERENCE_TIME tFragment) { m_tFragment = tFragment; }
    // Before Begin. On: the index (moov) before the media data, for players that
    // read the file as it downloads; End then moves the media data once (the
    // file is read back and written again). Off by default. Begin refuses fast
    // start with fragments: a recording that must survive a crash cannot hold
    // its index first, and moving its media data at the end would cost what
    // fragments save.
    void SetFastStart(bool bFastStart) { m_bFastStart = bFastStart; }
    // On: a stop before the end of the stream removes the file instead of
    // completing it (the tool's rule for an interrupted run). Off by default.
    void SetDiscardOnStop(bool bDiscard) { m_bDiscardOnStop = bDiscard; }
    // Makes one MP4 stream per track and writes the header. Throws MediaError for a
    // track SetTrackCodec refuses (another stream type, a kind the output format
    // does not hold, a rate of 0, ...), a negative fragment duration, fast start
    // with fragments, or a header libavformat refuses (with the reason it logged,
    // once KeepLibavErrors() has been called).
    void Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) override;
    // Writes the payload with the sample's times in the stream's time base (decode
    // times kept increasing per stream, presentation times never before them).
    // Throws MediaError on a write failure and for a start time the stream's time
    // base cannot hold.
    void Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) override;
    // Writes the trailer (a fragmented recording: its last fragment, then the index
    // rewrite), closes the file and renames it to the output. Throws MediaError
    // when a write fails or the rewrite finds the fragments not as written (the
    // temporary file then goes with the writer).
    void End() override;
    // End, or Abandon when the writer discards on stop.
    void Stop() override;
    // Closes and removes the temporary file; the writer takes nothing more.
    void Abandon() override;

    // The temporary file's path (beside the output).
    const std::string& TemporaryPath() const { return m_strTemporary; }

private:
    struct OutputTrack {
        BYTE streamId;
        AVStream* pStream;
        int64_t lastDts;  // when bHasDts
        bool bHasDts;
    };

    void AddTrack(const MuxTrack& track);
    // The muxer's options for the chosen mode (movflags and fragment durations).
    AVDictionary* ModeOptions() const;
    // The fragmented file made an ordinary MP4 (see fragmentfinaliser.h).
    void Finalise();
    void Fail(const std::string& what, int error) const;
    void Close();

    std::string m_strPath;
    std::string m_strTemporary;
    OutputFormat m_Format;  // by the output's extension
    CBackgroundOutput m_Output;  // the temporary file, written on a thread of its own
    AVOutputHolder m_pContext;  // null once closed
    AVPacketHolder m_pPacket;   // the one packet each Packet fills (borrowing the payload)
    std::vector<OutputTrack> m_Tracks;
    MetadataTags m_FileTags;
    std::vector<MetadataTags> m_TrackTags;
    std::vector<StreamDetails> m_Details;
    std::vector<Chapter> m_Chapters;
    bool m_bHeaderWritten = false;
    bool m_bCommitted = false;
    bool m_bOrderByDecodeTime = false;
    REFERENCE_TIME m_tFragment = 0;
    bool m_bFastStart = false;
    std::unique_ptr<CIndexShadow> m_pShadow;  // while fragmented: the plain index
    bool m_bDiscardOnStop = false;
};

// The length of a sample from tStart to tStop in timeBase: 0 (unknown) when the
// stop is not after the start, or the span or its value in timeBase does not fit
// 64 bits.
int64_t SampleDuration(REFERENCE_TIME tStart, REFERENCE_TIME tStop, AVRational timeBase);

// The temporary name used for path: ".NAME.PID.part" in the same directory, NAME
// shortened (at a UTF-8 character's start) where the whole would pass 255 bytes.
std::string TemporaryPathFor(const std::string& path);
