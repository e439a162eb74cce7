// The tags of the inputs that an MP4 copy of their streams keeps, chosen as
// ffmpeg chooses them when it copies streams: the file's tags from the first
// input, each stream's own tags from that stream.
#pragma once

#include <vector>

#include "mp4/metadatatags.h"
#include "source/streamselect.h"

// The tags of a libav dictionary, in its order.
MetadataTags TagsOf(const AVDictionary* pDictionary);

// *pFileTags: the first input's tags; *pStreamTags: one list per selected
// stream, inputs and their streams in order.
void ReadInputTags(const std::vector<SelectedInput>& inputs, MetadataTags* pFileTags,
                   std::vector<MetadataTags>* pStreamTags);
