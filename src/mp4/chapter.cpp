// Chapters onto a muxer's context.
#include "mp4/chapter.h"

bool AddChapters(const std::vector<Chapter>& chapters, AVFormatContext* pContext) {
    for (const Chapter& chapter : chapters) {
        // The context owns its chapters (avformat_free_context frees them).
        void* pGrown = av_realloc_array(pContext->chapters, pContext->nb_chapters + 1, sizeof(AVChapter*));
        if (!pGrown) return false;
        pContext->chapters = static_cast<AVChapter**>(pGrown);
        AVChapter* pChapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!pChapter) return false;
        pContext->chapters[pContext->nb_chapters++] = pChapter;
        pChapter->id = chapter.id;
        pChapter->time_base = chapter.timeBase;
        pChapter->start = chapter.start;
        pChapter->end = chapter.end;
        for (const auto& tag : chapter.tags) {
            if (av_dict_set(&pChapter->metadata, tag.first.c_str(), tag.second.c_str(), 0) < 0) return false;
        }
    }
    return true;
}
