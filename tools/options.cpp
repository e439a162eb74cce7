// Command-line parsing and the help text.
#include "tools/options.h"

#include "tools/toolerror.h"

namespace {

struct FlagOption {
    const char* pName;
    bool ToolOptions::*pMember;
};

const FlagOption kFlags[] = {
    {"--pass-through", &ToolOptions::bPassThrough},
    {"--inspect", &ToolOptions::bInspect},
    {"--json", &ToolOptions::bJson},
    {"-q", &ToolOptions::bQuiet},
    {"--quiet", &ToolOptions::bQuiet},
    {"--help", &ToolOptions::bHelp},
    {"-h", &ToolOptions::bHelp},
    {"--version", &ToolOptions::bVersion},
};

// Sets the flag named by arg; false when arg names none.
bool SetFlag(const std::string& arg, ToolOptions* pOptions) {
    for (const FlagOption& flag : kFlags) {
        if (arg == flag.pName) {
            pOptions->*flag.pMember = true;
            return true;
        }
    }
    return false;
}

// Handles "-o FILE", "-oFILE", "--output FILE" and "--output=FILE" at args[*pIndex];
// false when the argument is none of these.
bool TakeOutput(const std::vector<std::string>& args, size_t* pIndex, ToolOptions* pOptions) {
    const std::string& arg = args[*pIndex];
    if (arg == "-o" || arg == "--output") {
        if (*pIndex + 1 >= args.size()) throw ToolError("option " + arg + " needs a file name");
        pOptions->output = args[++*pIndex];
        return true;
    }
    if (arg.compare(0, 9, "--output=") == 0) {
        pOptions->output = arg.substr(9);
        return true;
    }
    if (arg.size() > 2 && arg.compare(0, 2, "-o") == 0) {
        pOptions->output = arg.substr(2);
        return true;
    }
    return false;
}

}  // namespace

ToolOptions ParseOptions(const std::vector<std::string>& args) {
    ToolOptions options;
    bool bOptionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (bOptionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.inputs.push_back(arg);
        } else if (arg == "--") {
            bOptionsEnded = true;
        } else if (!SetFlag(arg, &options) && !TakeOutput(args, &i, &options)) {
            throw ToolError("unknown option " + arg + " (see --help)");
        }
    }
    if (options.bJson) options.bInspect = true;
    if (options.bHelp || options.bVersion) return options;
    if (options.inputs.empty()) throw ToolError("no input file given (see --help)");
    if (!options.bInspect && options.output.empty()) throw ToolError("no output file given: use -o OUTPUT.mp4");
    return options;
}

std::string HelpText() {
    return "usage: tesselmux [options] INPUT... -o OUTPUT.mp4\n"
           "\n"
           "Runs the MPEG-4 video, H.264, H.263, MPEG audio, AAC and AMR streams of the\n"
           "inputs through the Corvane(Tessel) MPEG-4 Multiplexer and writes what it\n"
           "sends as an MP4 file (named .m4a: an audio-only iTunes file; named .3gp: a\n"
           "3GPP file, which H.263 and AMR need). Other streams are left out with a\n"
           "warning. Each input is read once, and the inputs are read in step: no\n"
           "stream runs more than 0.1 second ahead of the slowest stream that has not\n"
           "ended.\n"
           "\n"
           "The MP4 holds what 'ffmpeg -i INPUT... -c copy OUTPUT.mp4' would for those\n"
           "streams. Timestamps: each input's start time becomes 0 (container offsets\n"
           "of MPEG-TS and program streams go, offsets between a file's streams stay);\n"
           "B-frames keep their presentation times (composition offsets); the encoder\n"
           "delay of gapless MP3 becomes an edit list. Tags: the first input's (title,\n"
           "artist, album, date, genre, track, comment, ...) and each stream's own\n"
           "(language) are copied as far as MP4 holds them.\n"
           "\n"
           "options:\n"
           "  -o, --output FILE  the MP4 file to write (written under a temporary name,\n"
           "                     renamed when complete; through a symbolic link to its\n"
           "                     target; not an input, standard output, a pipe or a device)\n"
           "  --pass-through     deliver packets as they arrive instead of interleaving\n"
           "                     them by time. The multiplexer then holds back for up to\n"
           "                     0.1 s each sample that starts more than 0.2 s after the\n"
           "                     last sample of another input, ended or not: with inputs\n"
           "                     in step that happens only once an input has ended early,\n"
           "                     and each sample of the others after its end + 0.2 s\n"
           "                     waits 0.1 s (2 s of 25 frames/s video costs about 5 s)\n"
           "  --inspect          print the track table and one line per packet instead\n"
           "                     of writing a file\n"
           "  --json             as --inspect, printed as JSON\n"
           "  -q, --quiet        no progress bar\n"
           "  --version          print the multiplexer's version label\n"
           "  -h, --help         print this help\n";
}
