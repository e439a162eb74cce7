// The media-time convention for composition offsets. A source times each sample
// by its decode time and, for a reordered (B-) frame, carries the composition
// offset (presentation minus decode time, 100 ns units) as the sample's media
// time, start and stop alike. The multiplexer passes the media time on with the
// packet, and the renderer reads the presentation time back from it. A sample
// without a media time is presented at its decode time.
#pragma once

#include "platform/platform.h"

// Sets the offset as pSample's media time; a null pOffset clears the media time.
// The sample's own result.
HRESULT SetCompositionOffset(IMediaSample* pSample, const LONGLONG* pOffset);

// The presentation time of a sample that starts (decodes) at tStart, into
// *ptPresentation: tStart plus the offset in its media time. False (and
// *ptPresentation untouched) when the sample has no media time.
bool ReadPresentationTime(IMediaSample* pSample, REFERENCE_TIME tStart, REFERENCE_TIME* ptPresentation);

// tStart + tOffset into *ptPresentation; false (and *ptPresentation untouched)
// when the sum does not fit a REFERENCE_TIME.
bool PresentationTime(REFERENCE_TIME tStart, LONGLONG tOffset, REFERENCE_TIME* ptPresentation);
