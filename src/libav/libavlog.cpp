// Keeping libav's last error message.
#include "libav/libavlog.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "libav/libav.h"

namespace {

// Per thread: a message belongs to the call that logged it, and the streaming
// threads' demuxers must not lend their messages to the writer. A plain array, not
// a std::string: a thread_local with a destructor keeps the module loaded for each
// thread that touched it until that thread ends (in the MP4 writer module, the
// graph's threads), and a module still held so at process exit can hang in its
// unload there.
thread_local char t_lastError[1024];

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
    const size_t n = std::min(text.size(), sizeof(t_lastError) - 1);
    std::memcpy(t_lastError, text.data(), n);
    t_lastError[n] = '\0';
}

}  // namespace

void KeepLibavErrors() { av_log_set_callback(KeepMessage); }

std::string TakeLibavError() {
    std::string text(t_lastError);
    t_lastError[0] = '\0';
    return text;
}

std::string LibavFailureText(int error) {
    const std::string logged = TakeLibavError();
    return logged.empty() ? LibavErrorText(error) : logged;
}
