// CFeedSource: an upstream filter without a thread of its own. Its one output pin
// offers one media type; the calling thread delivers each sample through it, so a
// test decides exactly when and from which thread a multiplexer input receives.
#pragma once

#include <vector>

#include "base/basefilter.h"
#include "base/outputpin.h"

struct FeedSample {
    std::vector<BYTE> bytes;
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;
    bool bHasTime = true;
    bool bHasMediaTime = false;
    LONGLONG llMediaStart = 0;
    LONGLONG llMediaStop = 0;
    bool bSyncPoint = false;
    const AM_MEDIA_TYPE* pMediaType = nullptr;  // a media type change to attach, or null
};

class CFeedSource;

class CFeedSourcePin : public CBaseOutputPin {
public:
    CFeedSourcePin(CFeedSource* pSource, CCritSec* pLock, HRESULT* phr);
    // Accepts the offered type's major type, subtype and format type.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // Two buffers of the source's buffer size.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

private:
    CFeedSource* m_pSource;
};

class CFeedSource : public CBaseFilter {
public:
    // Created with no reference: the creator AddRefs it.
    CFeedSource(const AM_MEDIA_TYPE& mt, LONG cbBuffer = 1 << 16);
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }
    CFeedSourcePin* OutputPin() { return &m_Pin; }

    // Delivers one sample downstream: the downstream pin's Receive result, or the
    // failure of getting or filling the buffer.
    HRESULT Send(const FeedSample& sample);
    HRESULT SendEndOfStream() { return m_Pin.DeliverEndOfStream(); }

private:
    friend class CFeedSourcePin;
    CCritSec m_csFilter;
    CMediaType m_mt;
    LONG m_cbBuffer;
    CFeedSourcePin m_Pin;
};
