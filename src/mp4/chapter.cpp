// Chapters onto a muxer's context.
#include "mp4/chapter.h"

namespace {
// A new chapter at the end of pContext's (which owns it: avformat_free_context
// frees it); null when out of memory.
AVChapter* NewChapter(AVFormatContext* pContext) {
    void* pGrown = av_realloc_array(pContext->chapters, pContext->nb_chapters + 1, sizeof(AVChapter*));
    if (!pGrown) return nullptr;
    // Stored before the next allocation, because the realloc may have moved the array and freed
    // the old one. If that allocation fails, the array merely has one unused slot.
    pContext->chapters = static_cast<AVChapter**>(pGrown);
    AVChapter* pChapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    // The count rises only once the slot holds a chapter, so freeing the context never reads an
    // unset pointer.
    if (pChapter) pContext->chapters[pContext->nb_chapters++] = pChapter;
    return pChapter;
}
}  // namespace

bool AddChapters(const std::vector<Chapter>& chapters, AVFormatContext* pContext) {
    for (const Chapter& chapter : chapters) {
        AVChapter* pChapter = NewChapter(pContext);
        if (!pChapter) return false;
        pChapter->id = chapter.id;
        // Times stay unscaled because their base goes with them: with 1/1000, a start of 5000
        // means 5 s.
        pChapter->time_base = chapter.timeBase;
        pChapter->start = chapter.start;
        pChapter->end = chapter.end;
        for (const auto& tag : chapter.tags) {
            // Flags 0 make libavutil copy both strings and let a later tag replace an earlier one
            // with the same key, ignoring case.
            if (av_dict_set(&pChapter->metadata, tag.first.c_str(), tag.second.c_str(), 0) < 0) return false;
        }
    }
    return true;
}

bool CopyChapters(const AVFormatContext* pFrom, AVFormatContext* pTo) {
    for (unsigned n = 0; n < pFrom->nb_chapters; ++n) {
        const AVChapter* pFromChapter = pFrom->chapters[n];
        AVChapter* pChapter = NewChapter(pTo);
        if (!pChapter) return false;
        pChapter->id = pFromChapter->id;
        pChapter->time_base = pFromChapter->time_base;
        pChapter->start = pFromChapter->start;
        pChapter->end = pFromChapter->end;
        // On failure the chapter already belongs to pTo, so nothing is freed here.
        if (av_dict_copy(&pChapter->metadata, pFromChapter->metadata, 0) < 0) return false;
    }
    return true;
}
