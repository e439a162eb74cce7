// CFileSourcePin: one output pin of a CFileSource ("Stream N", N the stream's index
// in the file). Its samples are timed by CTimestampMap (decode times, the file's
// start at 0) and carry the composition offset as media time
// (stream/compositionoffset.h). MPEG-4 Part 2 video with B-frames in AVI is
// unpacked and timed from its VOPs' time codes first (CVopRetimer).
// It offers the stream's media type and IMediaSeeking (media time:
// the stream's duration, its stop, and the start of the last sample delivered as
// the current position; positions cannot be set). It holds the packets that the
// filter has read for its stream and not yet delivered, and, once its stream has
// fallen too far behind the file's read, reads them on its own (CStreamReader);
// those members are used by the filter's streaming thread only.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/outputpin.h"
#include "base/sourceseeking.h"
#include "libav/holders.h"
#include "libav/libav.h"
#include "source/mediafile.h"
#include "source/packetconverter.h"
#include "source/streamreader.h"
#include "source/timestampmap.h"
#include "source/vopretimer.h"

class CFileSource;

class CFileSourcePin : public CBaseOutputPin, public CSourceSeeking {
public:
    // The pin named name of stream index of file (which outlives it), offering
    // mt; fileStart is the file's start time (AVFormatContext::start_time), which
    // becomes 0.
    CFileSourcePin(CFileSource* pSource, CCritSec* pLock, const CMediaFile& file, int index, const CMediaType& mt,
                   int64_t fileStart, const std::wstring& name);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Accepts the offered type's major type, subtype and format type.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The stream's one type at position 0, S_FALSE after it.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // At least four buffers of BufferSize() bytes; a larger packet fails the run.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

    int StreamIndex() const { return m_pStream->index; }
    // The largest sample the pin delivers (its buffer size; a larger packet fails
    // the run).
    LONG LargestSampleSize() const { return BufferSize(); }
    // Samples delivered since the run began.
    long DeliveredCount() const { return m_nDelivered; }

    // ---- the streaming thread's side ----
    // A new run: no packets held, the timer and the count from the start, not ended.
    void Restart();
    // Takes over the packet's data (pPacket is left empty), converted into the
    // form of the stream's kind (CPacketConverter), and times it. 0, or a negative
    // libav result: AVERROR(ENOMEM) when no memory is left for it, another when
    // the packet cannot be converted.
    int Hold(AVPacket* pPacket);
    // At the end of the stream's read: holds the VOP that unpacking still keeps.
    // False when there is none (or no memory for it) or the pin has ended.
    bool HoldRest();
    bool HasPacket() const { return !m_Held.empty(); }
    // The start of the first packet held (HasPacket() must be true).
    REFERENCE_TIME NextStart() const { return m_Held.front().times.tStart; }
    // From the start of the first packet held to that of the last; 0 for fewer
    // than two.
    REFERENCE_TIME HeldSpan() const;
    // The largest HeldSpan() since the run began.
    REFERENCE_TIME LargestHeldSpan() const { return m_tLargestHeldSpan; }
    // The start of the last sample delivered; false when none has been yet.
    bool LastDeliveredStart(REFERENCE_TIME* pStart) const;
    // From now on the pin reads its packets on its own, through a demuxer of its
    // own on the file at path (the file's read no longer gives it any). Throws
    // MediaError when the file cannot be read again.
    void ReadOnItsOwn(const std::string& path);
    bool ReadsOnItsOwn() const { return m_pReader != nullptr; }
    // Reads its next packet on its own and holds it: av_read_frame's result, or
    // Hold's failure.
    int ReadOwnPacket(AVPacket* pPacket);
    // Delivers the first packet held as one sample and lets go of it. S_OK when the
    // peer took it; S_FALSE when the peer takes no more data; a failure otherwise,
    // with *pError set when it is the packet's fault (larger than a buffer).
    HRESULT DeliverNext(std::string* pError);
    // Sends end of stream, once per run.
    void EndStream();
    bool Ended() const { return m_bEnded; }

protected:
    // The stream plays at its own rate only.
    HRESULT CheckRate(double dRate) override;

private:
    struct HeldPacket {
        AVPacketHolder pPacket;
        SampleTimes times;
    };
    // Holds the packet read or kept, as Hold does, without counting it.
    int HoldPacket(AVPacket* pPacket);
    // An empty packet: a spare one, else a new one (null when out of memory).
    AVPacketHolder EmptyPacket();
    // Video: 3 bytes per pixel, at least 1 MiB and at most 16 MiB; audio: 256 KiB.
    LONG BufferSize() const;

    const AVStream* m_pStream;
    CMediaType m_mt;
    CTimestampMap m_Timer;
    std::deque<HeldPacket> m_Held;  // in the order read
    std::vector<AVPacketHolder> m_Spare;  // emptied packets of samples delivered, to hold the next ones in
    int64_t m_nTaken = 0;           // packets held since the run began
    REFERENCE_TIME m_tLargestHeldSpan = 0;
    bool m_bDeliveredAny = false;
    REFERENCE_TIME m_tLastDelivered = 0;
    std::unique_ptr<CStreamReader> m_pReader;  // once it reads on its own
    std::unique_ptr<CPacketConverter> m_pConverter;  // null when the packets go as read
    std::unique_ptr<CVopRetimer> m_pRetimer;   // null for streams kept as they are
    bool m_bEnded = false;
    std::atomic<long> m_nDelivered{0};
};
