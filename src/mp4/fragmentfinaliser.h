// Turning a finished fragmented recording into a plain MP4 in place, without
// moving its media data: the complete index (a moov whose chunk offsets point
// into the fragments' media data boxes) is appended after the last fragment, and
// every box that made the file fragmented (the initial moov, each moof, the mfra)
// becomes a 'free' box where it lies. The result is an ordinary MP4 with several
// mdat boxes. The head of the file (ftyp and the initial moov after it) becomes
// the plain recording's ftyp and one free box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libav/libav.h"
#include "mp4/fragmentlayout.h"

// The index moov (a plain recording's, see CIndexShadow) with every track's chunk
// tables (stsc, stco or co64) made anew from where layout has the track's samples:
// a chunk per run of samples that follow each other in the file. False with
// *pError when the moov does not parse, or a track's samples in the layout are not
// those of its sample size table (in number and size).
bool RelocateIndex(const std::vector<uint8_t>& moov, const FragmentLayout& layout, std::vector<uint8_t>* pMoov,
                   std::string* pError);

// Finalises the fragmented file at path, which every byte written has reached,
// and which pOutput (seekable, positioned anywhere) writes. ftyp and moov: the
// plain recording's (CIndexShadow::End). False with *pError on a failure to read
// or to relocate; a failure to write shows in pOutput's error.
bool FinaliseFragments(const std::string& path, AVIOContext* pOutput, const std::vector<uint8_t>& ftyp,
                       const std::vector<uint8_t>& moov, std::string* pError);
