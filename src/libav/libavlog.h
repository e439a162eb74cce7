// The reasons libav gives in its log. libavformat often says why it refuses
// something only in a log message and returns a bare errno (EINVAL); the media
// libraries log nothing themselves but keep the last error message, so that their
// error line (MediaError) can say the reason in words.
#pragma once

#include <string>

// Routes libav's log to the keeper below and prints nothing. Call once, before any
// libav work.
void KeepLibavErrors();

// The last message of error level or worse that libav logged on this thread since
// the last call,
// without its trailing newline and its prefix; empty when there was none. Clears it.
std::string TakeLibavError();

// "reason" for a negative libav result: the last logged error when there is one,
// else libavutil's text for the result.
std::string LibavFailureText(int error);
