// The MPEG-4 Visual stream headers that make a decoder configuration: found in a
// format block's tail or in the first sample of a stream, for the stream adapter.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"

// The configuration in the cb bytes at p: from the first visual object sequence,
// visual object, video object or video object layer start code that comes before
// a video object layer start code (00 00 01 20..2F) to the first start code after
// that layer that is not user data (00 00 01 B2) or a further layer, or to the
// end. True with *pConfig set when the bytes hold a video object layer; false (and
// *pConfig untouched) otherwise. Nothing past p + cb is read.
bool FindVideoObjectLayer(const BYTE* p, size_t cb, std::vector<BYTE>* pConfig);
