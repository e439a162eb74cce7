// The tool's command line and console on Windows: the arguments are read wide and
// passed on as UTF-8, the encoding the tool and FFmpeg use for paths.
#include "tools/platform/toolplatform.h"

#include "platform/platform.h"
#include "platform/strings.h"

#include <io.h>
#include <shellapi.h>

#include <cstdio>

std::vector<std::string> ToolArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* pArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!pArgs) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Narrow(pArgs[i]));
    LocalFree(pArgs);
    return args;
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
