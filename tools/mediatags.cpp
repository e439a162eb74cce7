// Reading the inputs' tags.
#include "tools/mediatags.h"

#include <memory>

#include "tools/mediafile.h"

MetadataTags TagsOf(const AVDictionary* pDictionary) {
    MetadataTags tags;
    const AVDictionaryEntry* pEntry = nullptr;
    while ((pEntry = av_dict_get(pDictionary, "", pEntry, AV_DICT_IGNORE_SUFFIX)))
        tags.emplace_back(pEntry->key, pEntry->value);
    return tags;
}

void ReadInputTags(const std::vector<SelectedStream>& streams, MetadataTags* pFileTags,
                   std::vector<MetadataTags>* pStreamTags) {
    pFileTags->clear();
    pStreamTags->clear();
    std::unique_ptr<CMediaFile> pFile;
    for (const SelectedStream& stream : streams) {
        if (!pFile || pFile->Path() != stream.path) pFile = std::make_unique<CMediaFile>(stream.path);
        if (pStreamTags->empty()) *pFileTags = TagsOf(pFile->Context()->metadata);
        const bool bKnown = stream.index >= 0 && stream.index < pFile->StreamCount();
        pStreamTags->push_back(bKnown ? TagsOf(pFile->Stream(stream.index)->metadata) : MetadataTags());
    }
}
