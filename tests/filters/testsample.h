// One sample as the test filters see it: what the test source is told to deliver,
// and what the test renderer recorded of a sample it received.
#pragma once

#include <vector>

#include "base/mediatype.h"

struct TestSample {
    std::vector<BYTE> bytes;
    bool bHasTime = true;
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;
    // True when the sample carried no stop time (GetTime answered VFW_S_NO_STOP_TIME).
    bool bNoStopTime = false;
    bool bHasMediaTime = false;
    LONGLONG llMediaStart = 0;
    LONGLONG llMediaStop = 0;
    bool bSyncPoint = false;
    bool bDiscontinuity = false;
    // A media type change attached to the sample.
    bool bHasMediaType = false;
    CMediaType mediaType;
};
