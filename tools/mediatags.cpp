// Reading the inputs' tags.
#include "tools/mediatags.h"


// Copies libav dictionaries into lists of keys and values, the file's from the first input alone
// and one list for each selected stream.
MetadataTags TagsOf(const AVDictionary* pDictionary) {
    MetadataTags tags;
    const AVDictionaryEntry* pEntry = nullptr;
    // Handing the previous entry back continues the search after it.
    while ((pEntry = av_dict_get(pDictionary, "", pEntry, AV_DICT_IGNORE_SUFFIX)))
        tags.emplace_back(pEntry->key, pEntry->value);
    return tags;
}

void ReadInputTags(const std::vector<SelectedInput>& inputs, MetadataTags* pFileTags,
                   std::vector<MetadataTags>* pStreamTags) {
    pFileTags->clear();
    pStreamTags->clear();
    if (!inputs.empty()) *pFileTags = TagsOf(inputs.front().pFile->Context()->metadata);
    for (const SelectedInput& input : inputs) {
        // A stream without tags still adds an empty list, which keeps positions matched to
        // streams.
        for (int index : input.streams) pStreamTags->push_back(TagsOf(input.pFile->Stream(index)->metadata));
    }
}
