// The tags of the inputs that an MP4 copy of their streams keeps, chosen as
// ffmpeg chooses them when it copies streams: the file's tags from the first
// input, each stream's own tags from that stream.
#pragma once

#include <vector>

#include "tools/metadatatags.h"
#include "tools/streamselect.h"

// The tags of a libav dictionary, in its order.
MetadataTags TagsOf(const AVDictionary* pDictionary);

// *pFileTags: the first input's tags; *pStreamTags: one list per selected
// stream, in order. Throws ToolError when an input cannot be read.
void ReadInputTags(const std::vector<SelectedStream>& streams, MetadataTags* pFileTags,
                   std::vector<MetadataTags>* pStreamTags);
