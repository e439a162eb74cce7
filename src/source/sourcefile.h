// CSourceFile: one file that a CFileSource reads — its demuxer, the packets' time
// correction (CFileTimeline) and the pins of the streams it takes — and the rules
// that pick the file's next sample. Packets leave in order of their start times
// across the file's pins (the demuxer's read-ahead is held per pin). Memory stays
// bounded whatever the offset between the file's streams, as ffmpeg's
// interleaving keeps it: a pin that has nothing while another holds more than
// SOURCE_MAX_HELD_SPAN reads on its own from then on, and a pin whose next sample
// starts more than that ahead of the file's earliest is delivered at once, past
// the order (one such sample at a time), so that the multiplexer knows where that
// stream goes on instead of waiting for it.
//
// Everything but the constructor, the pins' COM side and the counts is used by
// the filter's streaming thread only (Restart under the filter lock, before the
// thread starts).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "source/filesourcepin.h"
#include "source/filetimeline.h"
#include "source/mediafile.h"

class CFileSource;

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

// The next sample of a file: its pin, and whether it goes at once, past the order
// of the other files and the gate (a stream far ahead of the file's others).
struct NextSample {
    CFileSourcePin* pPin = nullptr;  // null when every pin of the file has ended
    bool bAtOnce = false;
};

class CSourceFile {
public:
    // The given streams of pFile, which it takes over, one pin each in the order
    // given, each named pinPrefix and the stream's index; the file's other
    // streams are not read out. The pins belong to pFilter and share its lock.
    CSourceFile(CFileSource* pFilter, CCritSec* pLock, std::unique_ptr<CMediaFile> pFile,
                const std::vector<FileSourceStream>& streams, const std::wstring& pinPrefix);

    int PinCount() const { return static_cast<int>(m_Pins.size()); }
    CFileSourcePin* Pin(int n) const { return m_Pins[n].get(); }
    const CMediaFile& File() const { return *m_pFile; }
    bool HasConnectedOutput() const;
    // Samples delivered in the last run, over the file's pins.
    long DeliveredCount() const;

    // A new run: the pins and the timeline from the start.
    void Restart();
    // Prepares the read of a run: the streams of pins left unconnected are not
    // read out, and a run after the first starts the file from its beginning.
    // False with *pError set when the file cannot be read again.
    bool Begin(std::string* pError);
    // Makes the file's next sample known (Next()): reads until every connected
    // pin that has not ended holds a packet, or to the end of the file (then a pin
    // holding nothing more has ended); stops early once bStop is set. Reads
    // nothing when the next sample is known already (nothing was delivered since).
    // False with *pError set after a failure.
    bool PrepareNext(AVPacket* pPacket, const std::atomic<bool>& bStop, std::string* pError);
    // The sample the file delivers next, as PrepareNext left it.
    const NextSample& Next() const { return m_Next; }
    // Delivers that sample (CFileSourcePin::DeliverNext); the next one is then
    // to be prepared.
    HRESULT DeliverNext(std::string* pError);

private:
    bool ReadAhead(AVPacket* pPacket, const std::atomic<bool>& bStop, std::string* pError);
    // The sample to deliver next, from what ReadAhead left held.
    NextSample ChooseNext() const;
    bool SomePinNeedsPacket() const;
    // Whether the pin takes packets from the file's read: connected, not ended,
    // not reading on its own.
    static bool TakesFromFile(const CFileSourcePin& pin);
    // Reads the file's next packet and hands it to its pin; false with *pError set
    // after a failure.
    bool ReadFilePacket(AVPacket* pPacket, std::string* pError);
    // Each pin reading on its own that holds nothing reads a packet, or ends at
    // the end of its read; false with *pError set after a failure.
    bool ReadOwnPackets(AVPacket* pPacket, std::string* pError);
    // A pin that needs a packet while another holds more than SOURCE_MAX_HELD_SPAN;
    // null when there is none.
    CFileSourcePin* StarvedPin() const;
    // The pin reads on its own from now on; false with *pError set after a failure.
    bool LetReadOnItsOwn(CFileSourcePin* pPin, std::string* pError);
    // At the end of the file's read, the pins holding nothing more (not even a VOP
    // left from unpacking) end.
    void EndDrainedPins();
    // The pin holding the earliest packet; null when none holds one.
    CFileSourcePin* EarliestPin() const;
    // A pin whose next sample starts more than SOURCE_MAX_HELD_SPAN after tEarliest
    // and whose last one delivered (if any) starts no later than tEarliest; null
    // when there is none.
    CFileSourcePin* PinFarAhead(REFERENCE_TIME tEarliest) const;
    // The pin of stream index, null when the filter does not take it.
    CFileSourcePin* PinOfStream(int index) const;

    std::unique_ptr<CMediaFile> m_pFile;
    CFileTimeline m_Timeline;  // the packets' times as ffmpeg corrects them
    std::vector<std::unique_ptr<CFileSourcePin>> m_Pins;
    std::vector<CFileSourcePin*> m_PinOfStream;  // by stream index, into m_Pins; null when not taken
    bool m_bReadBefore = false;                  // a run has read the file
    bool m_bEnd = false;                         // the file's read reached its end in this run
    NextSample m_Next;                           // the next sample, when m_bNextKnown
    bool m_bNextKnown = false;
};
