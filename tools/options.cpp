// Command-line parsing and the help text.
#include "tools/options.h"

#include <cctype>
#include <cstdlib>

#include "tools/toolerror.h"

namespace {

// Turns the argument list into a ToolOptions in one pass and then checks the result as a whole. An
// argument is either an input or is offered in turn to the flag table, the output parser and the
// fragment parser; the last two move the shared index past a value they take from the next
// argument. Conflicts and missing files are tested after the loop, so the order of the options
// makes no difference to them. What cannot be accepted leaves as a ToolError carrying the message
// for the user.
struct FlagOption {
    const char* pName;
    bool ToolOptions::*pMember;
};

// Two spellings of a flag are two rows with the same member. Names are compared whole, so short
// flags cannot be joined: "-qh" is an unknown option.
const FlagOption kFlags[] = {
    {"--pass-through", &ToolOptions::bPassThrough},
    {"--inspect", &ToolOptions::bInspect},
    {"--json", &ToolOptions::bJson},
    {"-q", &ToolOptions::bQuiet},
    {"--quiet", &ToolOptions::bQuiet},
    {"--faststart", &ToolOptions::bFastStart},
    {"--help", &ToolOptions::bHelp},
    {"-h", &ToolOptions::bHelp},
    {"--version", &ToolOptions::bVersion},
};

// Sets the flag named by arg; false when arg names none.
bool SetFlag(const std::string& arg, ToolOptions* pOptions) {
    for (const FlagOption& flag : kFlags) {
        if (arg == flag.pName) {
            // Flags are only ever switched on, so repeating one changes nothing.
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
        // The next argument is taken whatever it looks like, even with a leading dash: "-o -q"
        // names the output "-q" and does not set the quiet flag.
        if (*pIndex + 1 >= args.size()) throw ToolError("option " + arg + " needs a file name");
        // Advancing the caller's index keeps its loop from reading the file name as an input. A
        // later output option replaces an earlier one.
        pOptions->output = args[++*pIndex];
        return true;
    }
    // The prefix is 9 characters long. Nothing after it leaves the output empty, which
    // ParseOptions then reports as missing unless it is inspecting.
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

// True for digits with at most one decimal point among them ("2", "0.5", ".5", "3.").
bool IsDecimalNumber(const std::string& text) {
    // This is stricter than strtod, which also takes signs, exponents, leading spaces and words
    // such as "inf" and "nan". A lone "." fails for want of a digit.
    size_t digits = 0, points = 0;
    for (char c : text) {
        // isdigit is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
        else if (c == '.') ++points;
        else return false;
    }
    return digits > 0 && points <= 1;
}

// The fragment duration of "--fragment SECONDS" in 100 ns units: more than 0
// (at least one unit) and at most a year.
REFERENCE_TIME FragmentDuration(const std::string& text) {
    // Text that is not a number becomes 0 and so meets the same error as a real 0.
    const double seconds = IsDecimalNumber(text) ? std::strtod(text.c_str(), nullptr) : 0;
    // The limit is tested before the cast, because converting a double too large for the integer
    // type is undefined. Adding 0.5 rounds to the nearest unit: 0.5 seconds gives 5000000,
    // 0.00000006 gives 1, and 0.00000004 gives 0 and is refused.
    const REFERENCE_TIME duration = seconds <= 366.0 * 86400 ? static_cast<REFERENCE_TIME>(seconds * 1e7 + 0.5) : 0;
    if (duration <= 0)
        throw ToolError("option --fragment needs a positive number of seconds (at most a year), not '" + text + "'");
    return duration;
}

// Handles "--fragment SECONDS" and "--fragment=SECONDS" at args[*pIndex]; false
// when the argument is neither.
bool TakeFragment(const std::vector<std::string>& args, size_t* pIndex, ToolOptions* pOptions) {
    const std::string& arg = args[*pIndex];
    if (arg == "--fragment") {
        if (*pIndex + 1 >= args.size()) throw ToolError("option --fragment needs a number of seconds");
        pOptions->tFragment = FragmentDuration(args[++*pIndex]);
        return true;
    }
    // With nothing after the equals sign the text is empty, has no digit, and is refused by
    // FragmentDuration.
    if (arg.compare(0, 11, "--fragment=") == 0) {
        pOptions->tFragment = FragmentDuration(arg.substr(11));
        return true;
    }
    return false;
}

}  // namespace

ToolOptions ParseOptions(const std::vector<std::string>& args) {
    ToolOptions options;
    bool bOptionsEnded = false;
    // The index also moves inside the body, when a parser takes the following argument as its
    // value. The parsers are tried only until one accepts, so an argument is never handled twice.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as inputs here. After "--" everything does, which
        // lets a file named "-x" be given as "-- -x".
        if (bOptionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.inputs.push_back(arg);
        } else if (arg == "--") {
            bOptionsEnded = true;
        } else if (!SetFlag(arg, &options) && !TakeOutput(args, &i, &options) && !TakeFragment(args, &i, &options)) {
            throw ToolError("unknown option " + arg + " (see --help)");
        }
    }
    // Done before the checks below, so that --json alone needs no output file.
    if (options.bJson) options.bInspect = true;
    if (options.tFragment > 0 && options.bFastStart)
        throw ToolError("--fragment and --faststart cannot be combined: a recording in fragments keeps its index "
                        "after the media data");
    // Help and version need no files and return ahead of those checks; an unknown option or the
    // conflict above has still thrown by now.
    if (options.bHelp || options.bVersion) return options;
    if (options.inputs.empty()) throw ToolError("no input file given (see --help)");
    if (!options.bInspect && options.output.empty()) throw ToolError("no output file given: use -o OUTPUT.mp4");
    return options;
}

// The text is fixed and not built from kFlags or the parsers, so a new option, or a changed limit
// such as the range of --fragment, has to be entered here by hand.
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
           "  --fragment SECONDS record in fragments of about SECONDS (a positive decimal\n"
           "                     number), each starting at a video sync sample and\n"
           "                     written at once: if the tool is killed, the temporary\n"
           "                     file (.OUTPUT.PID.part beside the output) plays up to\n"
           "                     its last fragment. A finished run still writes an\n"
           "                     ordinary MP4 (its index rewritten at the end)\n"
           "  --faststart        write the index before the media data, for playback\n"
           "                     while downloading (the media data is moved once at the\n"
           "                     end); not with --fragment\n"
           "  --inspect          print the track table and one line per packet instead\n"
           "                     of writing a file\n"
           "  --json             as --inspect, printed as JSON\n"
           "  -q, --quiet        no progress bar\n"
           "  --version          print the multiplexer's version label\n"
           "  -h, --help         print this help\n";
}
