// MediaError: the failure that the media libraries (reading files, writing MP4,
// the renderer that feeds the writer) throw. Its message is one line that says
// what failed and why, ready for a user to read; the application decides how to
// show it. Thrown inside C++ code only, never across a COM interface.
#pragma once

#include <stdexcept>
#include <string>

class MediaError : public std::runtime_error {
public:
    explicit MediaError(const std::string& message) : std::runtime_error(message) {}
};
