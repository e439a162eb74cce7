// The filter's own interfaces and the application's statistics callback class.
// Each interface derives from IUnknown; the methods follow in this slot order.
#pragma once

#include "platform/platform.h"

// Implemented by the application and attached through IMpeg4MuxStatistics. A plain
// object, not reference-counted; any result it returns is ignored.
class CMuxStatisticsCallback {
public:
    virtual ~CMuxStatisticsCallback() = default;
    // An input sample arrived: its start time and payload length in bytes.
    virtual HRESULT OnSampleReceived(REFERENCE_TIME tStart, LONG cbPayload) = 0;
    // The same sample was framed into a packet and counted.
    virtual HRESULT OnSamplePacked(REFERENCE_TIME tStart, LONG cbPayload) = 0;
    // Every connected input has ended; end of stream goes downstream next.
    virtual HRESULT OnEndOfStreams() = 0;
};

struct IMpeg4MuxSettings : IUnknown {
    // E_FAIL unless the filter is stopped; any non-zero value selects pass-through.
    virtual HRESULT STDMETHODCALLTYPE SetPassThrough(BYTE bPassThrough) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPassThrough(BYTE* pbPassThrough) = 0;
};

struct IMpeg4MuxStatus : IUnknown {
    // The status word: S_OK for the life of the filter.
    virtual HRESULT STDMETHODCALLTYPE GetStatus() = 0;
};

struct IMpeg4MuxStatistics : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetStatistics(ULONGLONG* pTotalBits, ULONGLONG* pSampleCount) = 0;
    // Null detaches; the previous object is neither deleted nor touched again: a
    // call of it in progress on another thread has ended when this returns. A
    // callback may call this from inside itself (it then does not wait for itself).
    virtual HRESULT STDMETHODCALLTYPE SetStatisticsCallback(CMuxStatisticsCallback* pCallback) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatisticsCallback(CMuxStatisticsCallback** ppCallback) = 0;
};

struct IMpeg4MuxVersion : IUnknown {
    // The version label into pszLabel (cbLabel bytes with the zero; cut when longer).
    virtual HRESULT STDMETHODCALLTYPE GetVersionLabel(char* pszLabel, int cbLabel) = 0;
};
