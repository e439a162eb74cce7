// CStreamSource: a source filter for one stream of a media file. It demuxes the
// file with libavformat on a streaming thread of its own (started when the filter
// leaves the stopped state) and delivers every packet of its stream as one sample
// with start and stop times (CTimestampMap: decode times, the file's start at 0),
// the composition offset as media time (see CMuxRenderer) and the key-frame flag
// as sync point, then end of stream. A sample the peer refuses with a failure ends
// the run with an error. Its one output pin ("Output") offers the stream's media
// type and IMediaSeeking with the stream's duration.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/outputpin.h"
#include "base/sourcefilter.h"
#include "base/sourceseeking.h"
#include "tools/mediafile.h"
#include "tools/timestampmap.h"

class CStreamSource;

// Its IMediaSeeking (media time): duration, stop and current position (the start of
// the last sample delivered) can be read; positions cannot be set.
class CStreamSourcePin : public CBaseOutputPin, public CSourceSeeking {
public:
    CStreamSourcePin(CStreamSource* pSource, CCritSec* pLock);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Accepts the offered type's major type, subtype and format type.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The stream's one type at position 0, S_FALSE after it.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // At least four buffers of BufferSize() bytes; a larger packet fails the run.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

protected:
    // The stream plays at its own rate only.
    HRESULT CheckRate(double dRate) override;

private:
    CStreamSource* m_pSource;
};

class CStreamSource : public CSourceFilter {
public:
    // Delivers stream `index` of the file, which it takes over; mt is the type its
    // pin offers. Created with no reference: the creator AddRefs it.
    CStreamSource(std::unique_ptr<CMediaFile> pFile, int index, const CMediaType& mt);
    ~CStreamSource() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    CStreamSourcePin* OutputPin() { return &m_OutputPin; }


    // The failure of the last run, as an error line; empty when there was none.
    std::string StreamError() const;
    // Samples delivered in the last run.
    long DeliveredCount() const { return m_nDelivered; }
    // The stream's duration in 100 ns units (0 when the file does not say).
    REFERENCE_TIME Duration() const { return m_OutputPin.Duration(); }
    // The largest sample the source delivers (its buffer size; larger packets fail
    // the run).
    LONG LargestSampleSize() const { return BufferSize(); }

private:
    friend class CStreamSourcePin;
    void OnStreamStart() override;
    void Stream() override;
    // Reads packets until end of file; false after a failure (recorded).
    bool DeliverAll();
    // One packet as one sample; S_OK when the peer took it.
    HRESULT DeliverPacket(const AVPacket& packet);
    // Records a failure the peer gave for packet number nPacket of size cbPacket.
    void FailRefused(long nPacket, int cbPacket, HRESULT hr);
    void Fail(const std::string& message);
    // Video: 3 bytes per pixel, at least 1 MiB and at most 16 MiB; audio: 256 KiB.
    LONG BufferSize() const;

    CStreamSourcePin m_OutputPin;
    std::unique_ptr<CMediaFile> m_pFile;
    int m_nIndex;
    CMediaType m_mt;
    CTimestampMap m_TimeMap;
    long m_nRead = 0;                   // packets of the stream read in this run
    bool m_bReadBefore = false;         // a run has read the file (streaming thread only)
    std::atomic<long> m_nDelivered{0};
    mutable CCritSec m_csError;  // guards m_strError
    std::string m_strError;
};
