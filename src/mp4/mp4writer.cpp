// MP4 output through libavformat's mp4 muxer.
#include "mp4/mp4writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libav/libavlog.h"
#include "libav/mediaerror.h"
#include "mp4/fragmentfinaliser.h"
#include "platform/files.h"
#include "mp4/trackcodec.h"

namespace {

// Sets every tag into *ppDictionary; false when out of memory.
bool SetTagsInto(const MetadataTags& tags, AVDictionary** ppDictionary) {
    for (const auto& tag : tags) {
        if (av_dict_set(ppDictionary, tag.first.c_str(), tag.second.c_str(), 0) < 0) return false;
    }
    return true;
}

}  // namespace

int64_t SampleDuration(REFERENCE_TIME tStart, REFERENCE_TIME tStop, AVRational timeBase) {
    if (tStop <= tStart) return 0;
    // Taken in unsigned arithmetic: the span of two signed times may not fit.
    const uint64_t span = static_cast<uint64_t>(tStop) - static_cast<uint64_t>(tStart);
    if (span > static_cast<uint64_t>(INT64_MAX)) return 0;
    const int64_t duration = av_rescale_q(static_cast<int64_t>(span), kReferenceTimeBase, timeBase);
    return duration > 0 ? duration : 0;
}

std::string TemporaryPathFor(const std::string& path) {
    const size_t slash = path.find_last_of(PathSeparators());
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string suffix = "." + std::to_string(CurrentProcessId()) + ".part";
    // A name may be 255 bytes long (255 UTF-16 units on Windows, never fewer than
    // its UTF-8 bytes): the output's name is shortened to make room for the dot
    // and the suffix, at the start of a UTF-8 character.
    const size_t cbLongestName = 255 - 1 - suffix.size();
    if (name.size() > cbLongestName) {
        size_t cb = cbLongestName;
        while (cb > 0 && (static_cast<unsigned char>(name[cb]) & 0xC0) == 0x80) --cb;
        name.resize(cb);
    }
    return dir + "." + name + suffix;
}

CMp4Writer::CMp4Writer(const std::string& path)
    : m_strPath(path), m_strTemporary(TemporaryPathFor(path)), m_Format(OutputFormatOf(path)), m_pPacket(NewPacket()) {
    if (!m_pPacket) throw MediaError("out of memory");
    TakeLibavError();
    AVFormatContext* pContext = nullptr;
    int result = avformat_alloc_output_context2(&pContext, nullptr, MuxerNameOf(m_Format), m_strTemporary.c_str());
    if (result < 0) Fail("cannot write " + m_strPath, result);
    m_pContext.reset(pContext);
    result = m_Output.Open(m_strTemporary);
    if (result < 0) Fail("cannot write " + m_strPath, result);
    m_pContext->pb = m_Output.Context();
    m_pContext->flags |= AVFMT_FLAG_CUSTOM_IO;
}

CMp4Writer::~CMp4Writer() {
    Close();
    if (!m_bCommitted) RemoveFileIfPresent(m_strTemporary);
}

void CMp4Writer::Close() {
    if (!m_pContext) return;
    m_pContext->pb = nullptr;  // m_Output's
    m_pContext.reset();
    m_Tracks.clear();  // their streams went with the context
    m_Output.Abandon();  // closes the file (if Finish has not), so that it can be removed
}

void CMp4Writer::Fail(const std::string& what, int error) const {
    throw MediaError(what + ": " + LibavFailureText(error));
}

void CMp4Writer::SetTags(const MetadataTags& fileTags, const std::vector<MetadataTags>& trackTags) {
    m_FileTags = fileTags;
    m_TrackTags = trackTags;
}

void CMp4Writer::Begin(const std::vector<BYTE>&, const std::vector<MuxTrack>& tracks) {
    if (!m_pContext || m_bHeaderWritten) throw MediaError("MP4 output started twice");
    if (tracks.empty()) throw MediaError("the multiplexer sent a track table without tracks");
    for (const MuxTrack& track : tracks) AddTrack(track);
    if (!SetTagsInto(m_FileTags, &m_pContext->metadata)) throw MediaError("out of memory");
    if (!AddChapters(m_Chapters, m_pContext.get())) throw MediaError("out of memory");
    // What MP4 holds only unofficially (MPEG audio at 8, 11.025 and 12 kHz) is written.
    m_pContext->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    if (m_tFragment < 0) throw MediaError("a fragment duration of " + std::to_string(m_tFragment) + " is negative");
    if (m_tFragment > 0 && m_bFastStart)
        throw MediaError("fast start cannot be combined with fragments: a recording in fragments keeps its index "
                         "after the media data");
    TakeLibavError();
    if (m_tFragment > 0) {
        // Made from the streams before the real header changes their time bases.
        m_pShadow = std::make_unique<CIndexShadow>();
        const int result = m_pShadow->Begin(m_pContext.get());
        if (result < 0) Fail("cannot write the MP4 header of " + m_strPath, result);
    }
    AVDictionary* pOptions = ModeOptions();
    const int result = avformat_write_header(m_pContext.get(), &pOptions);
    av_dict_free(&pOptions);
    if (result < 0) Fail("cannot write the MP4 header of " + m_strPath, result);
    // The initial moov reaches the file at once too.
    const int flushed = m_tFragment > 0 ? m_Output.Flush() : 0;
    if (flushed < 0) Fail("cannot write " + m_strPath, flushed);
    m_bHeaderWritten = true;
}

AVDictionary* CMp4Writer::ModeOptions() const {
    AVDictionary* pOptions = nullptr;
    if (m_bFastStart) av_dict_set(&pOptions, "movflags", "faststart", 0);
    if (m_tFragment <= 0) return pOptions;
    // A fragment begins at a video sync sample (frag_keyframe) once the fragment
    // has lasted min_frag_duration; empty_moov writes the initial moov with the
    // header, so that the file plays from its first fragment on. Without video the
    // duration alone cuts (frag_duration), at any audio frame.
    const int64_t microseconds = std::max<int64_t>(1, m_tFragment / 10);
    av_dict_set(&pOptions, "movflags", "frag_keyframe+empty_moov", 0);
    av_dict_set_int(&pOptions, "min_frag_duration", microseconds, 0);
    bool bVideo = false;
    for (const OutputTrack& track : m_Tracks) bVideo |= track.pStream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (!bVideo) av_dict_set_int(&pOptions, "frag_duration", microseconds, 0);
    return pOptions;
}

void CMp4Writer::AddTrack(const MuxTrack& track) {
    AVStream* pStream = avformat_new_stream(m_pContext.get(), nullptr);
    if (!pStream) throw MediaError("out of memory");
    SetTrackCodec(track, m_Format, pStream);
    if (m_Tracks.size() < m_Details.size()) ApplyStreamDetails(m_Details[m_Tracks.size()], pStream);
    if (m_Tracks.size() < m_TrackTags.size() && !SetTagsInto(m_TrackTags[m_Tracks.size()], &pStream->metadata))
        throw MediaError("out of memory");
    m_Tracks.push_back({track.streamId, pStream, 0, false});
}

void CMp4Writer::Finalise() {
    std::vector<uint8_t> ftyp, moov;
    int result = m_pShadow->End(&ftyp, &moov);
    m_pShadow.reset();
    if (result < 0) Fail("cannot write the index of " + m_strPath, result);
    result = m_Output.Sync();
    if (result < 0) Fail("cannot write " + m_strPath, result);
    std::string reason;
    if (!FinaliseFragments(m_strTemporary, m_Output.Context(), ftyp, moov, &reason))
        throw MediaError("cannot rewrite the index of " + m_strPath + ": " + reason);
}

void CMp4Writer::Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) {
    if (!m_pContext) throw MediaError("MP4 output of " + m_strPath + " was closed");
    OutputTrack* pTrack = nullptr;
    for (OutputTrack& t : m_Tracks) {
        if (t.streamId == track.streamId) pTrack = &t;
    }
    if (!m_bHeaderWritten || !pTrack) throw MediaError("packet for track " + std::to_string(track.streamId) +
                                                       " which the MP4 header does not hold");
    // The payload is written straight from the renderer's sample: a packet that
    // borrows the bytes (no reference-counted buffer), written at once unless the
    // packets need libavformat's interleaving queue (which copies them).
    // Back to the defaults: the last write left it borrowing or blank.
    AVPacket* const pPacket = m_pPacket.get();
    av_packet_unref(pPacket);
    pPacket->data = const_cast<uint8_t*>(packet.pPayload);
    pPacket->size = static_cast<int>(packet.cbPayload);
    const AVRational timeBase = pTrack->pStream->time_base;
    int64_t dts = av_rescale_q(info.tStart, kReferenceTimeBase, timeBase);
    // Decode times must increase within a stream, and no frame is shown before it
    // is decoded; a time that does not fit the stream's time base, or that leaves
    // no room for a later one, is refused.
    if (pTrack->bHasDts && dts <= pTrack->lastDts) dts = pTrack->lastDts == INT64_MAX ? INT64_MIN : pTrack->lastDts + 1;
    if (dts == INT64_MIN) {
        throw MediaError("packet of track " + std::to_string(track.streamId) + " at " + std::to_string(info.tStart) +
                         " has a time the MP4 file cannot hold");
    }
    int64_t pts = dts;
    if (info.bHasPresentationTime) pts = std::max(dts, av_rescale_q(info.tPresentation, kReferenceTimeBase, timeBase));
    pPacket->dts = dts;
    pPacket->pts = pts;
    pPacket->duration = SampleDuration(info.tStart, info.tStop, timeBase);
    pPacket->stream_index = pTrack->pStream->index;
    if (info.bSyncPoint) pPacket->flags |= AV_PKT_FLAG_KEY;
    pTrack->lastDts = dts;
    pTrack->bHasDts = true;
    TakeLibavError();
    // The shadow first: av_write_frame leaves the packet as it is, the interleaving
    // queue takes it over.
    int result = m_pShadow ? m_pShadow->Packet(pPacket, timeBase) : 0;
    if (result >= 0)
        result = m_bOrderByDecodeTime ? av_interleaved_write_frame(m_pContext.get(), pPacket)
                                      : av_write_frame(m_pContext.get(), pPacket);
    av_packet_unref(pPacket);
    // A fragment the packet completed goes to the file now (between fragments the
    // muxer holds the samples itself and the context's buffer is empty).
    if (result >= 0 && m_pShadow) result = m_Output.Flush();
    if (result < 0) Fail("cannot write " + m_strPath, result);
}

void CMp4Writer::End() {
    if (!m_bHeaderWritten) throw MediaError("MP4 output ended before it began");
    if (!m_pContext) throw MediaError("MP4 output of " + m_strPath + " was closed");
    TakeLibavError();
    int result = av_write_trailer(m_pContext.get());
    if (result < 0) Fail("cannot write " + m_strPath, result);
    if (m_pShadow) Finalise();
    result = m_Output.Finish();
    Close();
    if (result < 0) Fail("cannot write " + m_strPath, result);
    std::string reason;
    if (!RenameReplacing(m_strTemporary, m_strPath, &reason))
        throw MediaError("cannot write " + m_strPath + ": " + reason);
    m_bCommitted = true;
}

void CMp4Writer::Stop() {
    if (m_bDiscardOnStop) Abandon();
    else End();
}

void CMp4Writer::Abandon() {
    Close();
    if (!m_bCommitted) RemoveFileIfPresent(m_strTemporary);
}
