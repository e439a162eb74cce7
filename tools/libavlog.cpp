// Keeping libav's last error message.
#include "tools/libavlog.h"

#include <cstdarg>

#include "tools/libav.h"

namespace {

// Per thread: a message belongs to the call that logged it, and the streaming
// threads' demuxers must not lend their messages to the writer.
thread_local std::string t_lastError;

void KeepMessage(void* pContext, int level, const char* pFormat, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int printPrefix = 0;
    av_log_format_line2(pContext, level, pFormat, args, line, sizeof(line), &printPrefix);
    std::string text(line);
    // The prefix names the libav object ("[mp4 @ 0x...] "): not the user's concern.
    if (text.size() > 1 && text[0] == '[') {
        const size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    t_lastError = text;
}

}  // namespace

void KeepLibavErrors() { av_log_set_callback(KeepMessage); }

std::string TakeLibavError() {
    std::string text;
    text.swap(t_lastError);
    return text;
}

std::string LibavFailureText(int error) {
    const std::string logged = TakeLibavError();
    return logged.empty() ? LibavErrorText(error) : logged;
}
