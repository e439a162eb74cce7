// CFileSource: a splitter-style source filter for one or more media files. It
// reads each file once, through one demuxer per file (CSourceFile), on one
// streaming thread of its own (started when the filter leaves the stopped state
// with a pin connected; it delivers from the run on), and delivers each packet
// of a stream it takes to that stream's pin (CFileSourcePin) as one sample with
// start and stop times and the key-frame flag as sync point; each pin ends with
// end of stream; a sample the peer refuses with a failure ends the run with an
// error. Samples leave in order of their start times across all the filter's
// pins (save a file's stream far ahead of the file's others, see CSourceFile),
// and a shared CLeadGate keeps the filter in step with the other sources of the
// run: one thread serving several files keeps them in step with no hand-off
// between threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/sourcefilter.h"
#include "source/filesourcepin.h"
#include "source/leadgate.h"
#include "source/mediafile.h"
#include "source/sourcefile.h"

// A file the filter reads and the streams it takes from it.
struct FileSourceInput {
    std::unique_ptr<CMediaFile> pFile;
    std::vector<FileSourceStream> streams;
};

class CFileSource : public CSourceFilter {
public:
    // Delivers the given streams of each file, which it takes over, one pin each
    // in the order given (the files' pins one after another). With one file the
    // pins are named "Stream N", N the stream's index in the file; with several,
    // "Stream F:N", F the file's place in inputs. pGate is shared with the other
    // sources to keep in step with. Created with no reference: the creator AddRefs
    // it.
    CFileSource(std::vector<FileSourceInput> inputs, std::shared_ptr<CLeadGate> pGate);
    // The same for one file.
    CFileSource(std::unique_ptr<CMediaFile> pFile, const std::vector<FileSourceStream>& streams,
                std::shared_ptr<CLeadGate> pGate);
    ~CFileSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    CFileSourcePin* OutputPin(int n) const;
    int FileCount() const { return static_cast<int>(m_Files.size()); }
    const CMediaFile& File(int n = 0) const { return m_Files[n]->File(); }

    // Cancels a wait in the gate, stops as every source filter does, and leaves
    // the gate ready for the next run.
    STDMETHODIMP Stop() override;
    // Leaving the stopped state with no pin connected delivers nothing: the filter
    // then holds no other source back.
    STDMETHODIMP Pause() override;
    // The streaming thread, started by the pause, delivers from the run on: a
    // sample delivered while paused would pass a multiplexer's pacing before its
    // Run sets every input's position back to 0, and the next sample of each of
    // the filter's other streams would then wait out the pacing's time-out, as
    // no other thread moves those streams on.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    // The failure of the last run, as an error line; empty when there was none.
    std::string StreamError() const;
    // Samples delivered in the last run, over all pins.
    long DeliveredCount() const;

private:
    bool HasConnectedOutput() override;
    void OnStreamStart() override;
    void Stream() override;
    // Prepares every file's read; false after a failure (recorded).
    bool Begin();
    // Delivers until every connected pin has ended; false after a failure
    // (recorded), a refusal downstream or a stop.
    bool DeliverAll();
    // The file whose next sample goes next, each file's next sample prepared; null
    // when every pin has ended or after a failure (*pbFailed set, recorded).
    CSourceFile* ChooseNext(AVPacket* pPacket, bool* pbFailed);
    // Delivers the file's next sample; false once the run is over for the filter
    // (a failure, recorded, or the peer taking no more data).
    bool Deliver(CSourceFile* pFile);
    void Fail(const std::string& message);

    std::vector<std::unique_ptr<CSourceFile>> m_Files;
    std::shared_ptr<CLeadGate> m_pGate;
    const int m_nGateId;
    CEvent m_Running{true};  // manual-reset: set from Run (or a stop) to the next stop
    mutable CCritSec m_csError;  // guards m_strError
    std::string m_strError;
};
