// Output format by extension.
#include "mp4/outputformat.h"

#include <cctype>

namespace {

// Picks the format from the last characters of the path and turns a format into a muxer name or an
// extension, with MP4 as the fallback in each step.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        // Only the path's character is lowered, so suffix must be lower case already: "A.M4A"
        // matches ".m4a".
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

OutputFormat OutputFormatOf(const std::string& path) {
    if (EndsWithNoCase(path, ".m4a")) return OutputFormat::M4a;
    if (EndsWithNoCase(path, ".3gp")) return OutputFormat::ThreeGp;
    return OutputFormat::Mp4;
}

const char* MuxerNameOf(OutputFormat format) {
    switch (format) {
    case OutputFormat::M4a: return "ipod";
    case OutputFormat::ThreeGp: return "3gp";
    default: return "mp4";
    }
}

const char* ExtensionOf(OutputFormat format) {
    switch (format) {
    case OutputFormat::M4a: return ".m4a";
    case OutputFormat::ThreeGp: return ".3gp";
    default: return ".mp4";
    }
}
