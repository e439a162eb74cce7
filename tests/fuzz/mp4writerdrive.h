// The tool's MP4 output path as its renderer drives it, for the stream-reader
// fuzz target: the track table block parsed, the writer begun with its tracks,
// each packet split with its track and written with its sample's times (the
// presentation time from the media time's offset, as the renderer takes it), then the
// file ended. Failures the tool reports (MediaError) end the drive; anything else
// (a crash, a sanitizer report) is a finding.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct DrivenSample {
    std::vector<BYTE> packet;
    bool bHasTime = true;
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;
    bool bSyncPoint = false;
    bool bHasMediaTime = false;  // the media time carries the composition offset
    LONGLONG tOffset = 0;
};

// Writes to path (its temporary file beside it); true when the file was ended
// without a reported failure.
bool DriveMp4Writer(const std::string& path, const std::vector<BYTE>& block, const std::vector<DrivenSample>& samples);

// Keeps libav's log off standard error, which the fuzzer's own report uses.
void QuietLibav();
