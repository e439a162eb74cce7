// CFileSource: a splitter-style source filter for one media file. It reads the
// file once, through one demuxer, on a streaming thread of its own (started when
// the filter leaves the stopped state with a pin connected), and delivers each
// packet of a stream it takes to that stream's pin (CFileSourcePin) as one sample
// with start and stop times and the key-frame flag as sync point; each pin ends
// with end of stream; a sample the peer refuses with a failure ends the run with an
// error. Packets leave in order of their start times across the
// file's pins (the demuxer's read-ahead is held per pin), and a shared CLeadGate
// keeps the filter in step with the other sources of the run. The packets' times
// are corrected as ffmpeg corrects them (CFileTimeline) before the pins time them.
// Memory stays bounded whatever the offset between the file's streams, as
// ffmpeg's interleaving keeps it: a pin that has nothing while another holds more
// than SOURCE_MAX_HELD_SPAN reads on its own from then on, and a pin whose next
// sample starts more than that ahead of the earliest delivers it at once, past
// the order and the gate (one such sample at a time), so that the multiplexer
// knows where that stream goes on instead of waiting for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/sourcefilter.h"
#include "source/filesourcepin.h"
#include "source/filetimeline.h"
#include "source/leadgate.h"
#include "source/mediafile.h"

// How far apart (100 ns units) the held packets of a pin may start while another
// pin waits for a packet, and how far ahead of the earliest held packet a pin's
// next sample may start before it is delivered at once: 10 seconds, the time
// libavformat's interleaving waits for a stream that sends nothing
// (max_interleave_delta).
inline constexpr REFERENCE_TIME SOURCE_MAX_HELD_SPAN = 100000000;

// A stream the filter takes: its index in the file and the type its pin offers.
struct FileSourceStream {
    int index;
    CMediaType mt;
};

class CFileSource : public CSourceFilter {
public:
    // Delivers the given streams of pFile, which it takes over, one pin each in the
    // order given; the file's other streams are not read out. pGate is shared with
    // the other sources to keep in step with. Created with no reference: the
    // creator AddRefs it.
    CFileSource(std::unique_ptr<CMediaFile> pFile, const std::vector<FileSourceStream>& streams,
                std::shared_ptr<CLeadGate> pGate);
    ~CFileSource() override;

    int GetPinCount() override { return static_cast<int>(m_Pins.size()); }
    CBasePin* GetPin(int n) override;
    CFileSourcePin* OutputPin(int n) { return m_Pins[n].get(); }
    const CMediaFile& File() const { return *m_pFile; }

    // Cancels a wait in the gate, stops as every source filter does, and leaves
    // the gate ready for the next run.
    STDMETHODIMP Stop() override;
    // Leaving the stopped state with no pin connected delivers nothing: the filter
    // then holds no other source back.
    STDMETHODIMP Pause() override;

    // The failure of the last run, as an error line; empty when there was none.
    std::string StreamError() const;
    // Samples delivered in the last run, over all pins.
    long DeliveredCount() const;

private:
    bool HasConnectedOutput() override;
    void OnStreamStart() override;
    void Stream() override;
    // Starts the file from its beginning for a run after the first; false after a
    // failure (recorded).
    bool Rewind();
    // Delivers until every connected pin has ended; false after a failure
    // (recorded), a refusal downstream or a stop.
    bool DeliverAll();
    // Reads until every connected pin that has not ended holds a packet, or to the
    // end of the file (*pbEnd set); false after a failure (recorded).
    bool ReadAhead(AVPacket* pPacket, bool* pbEnd);
    bool SomePinNeedsPacket() const;
    // Whether the pin takes packets from the file's read: connected, not ended,
    // not reading on its own.
    static bool TakesFromFile(const CFileSourcePin& pin);
    // Each pin reading on its own that holds nothing reads a packet, or ends at
    // the end of its read; false after a failure (recorded).
    bool ReadOwnPackets(AVPacket* pPacket);
    // A pin that needs a packet while another holds more than SOURCE_MAX_HELD_SPAN;
    // null when there is none.
    CFileSourcePin* StarvedPin() const;
    // The pin reads on its own from now on; false after a failure (recorded).
    bool LetReadOnItsOwn(CFileSourcePin* pPin);
    // The pin holding the earliest packet; null when none holds one.
    CFileSourcePin* EarliestPin() const;
    // A pin whose next sample starts more than SOURCE_MAX_HELD_SPAN after tEarliest
    // and whose last one delivered (if any) starts no later than tEarliest; null
    // when there is none.
    CFileSourcePin* PinFarAhead(REFERENCE_TIME tEarliest) const;
    // The pin of stream index, null when the filter does not take it.
    CFileSourcePin* PinOfStream(int index) const;
    void Fail(const std::string& message);

    std::unique_ptr<CMediaFile> m_pFile;
    CFileTimeline m_Timeline;  // the packets' times as ffmpeg corrects them (streaming thread only)
    std::vector<std::unique_ptr<CFileSourcePin>> m_Pins;
    std::vector<CFileSourcePin*> m_PinOfStream;  // by stream index; null when not taken
    std::shared_ptr<CLeadGate> m_pGate;
    const int m_nGateId;
    bool m_bReadBefore = false;  // a run has read the file (streaming thread only)
    mutable CCritSec m_csError;  // guards m_strError
    std::string m_strError;
};
