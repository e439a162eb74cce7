// The tool's command line and terminal on Linux.
#include "tools/platform/toolplatform.h"

#include <unistd.h>

std::vector<std::string> ToolArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }
