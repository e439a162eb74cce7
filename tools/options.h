// The tool's command line: tesselmux [options] INPUT... -o OUTPUT.mp4
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct ToolOptions {
    std::vector<std::string> inputs;  // in the order given
    std::string output;               // the MP4 to write; empty with --inspect
    bool bPassThrough = false;        // the multiplexer's pass-through mode
    bool bInspect = false;            // print the track table and packets, write nothing
    bool bJson = false;               // print them as JSON (implies bInspect)
    bool bQuiet = false;              // no progress bar
    REFERENCE_TIME tFragment = 0;     // --fragment in 100 ns units; 0 without it
    bool bFastStart = false;          // the index before the media data
    bool bHelp = false;
    bool bVersion = false;
};

// Parses the arguments after the program name. Throws ToolError for an unknown
// option, a missing value of -o, a value of --fragment that is not a positive
// decimal number of seconds, --fragment with --faststart, no input, or no output
// where one is needed (neither --inspect, --help nor --version given).
ToolOptions ParseOptions(const std::vector<std::string>& args);

// The --help text: the usage line and every option, one per line.
std::string HelpText();
