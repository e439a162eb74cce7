// The tool's command line, terminal and interruption, behind one set of
// functions; the build picks console_native.cpp or console_win.cpp. Paths and
// arguments are UTF-8 on both.
#pragma once

#include <string>
#include <vector>

// The command line's arguments after the program name, as UTF-8.
std::vector<std::string> ToolArguments(int argc, char** argv);

// True when standard error is a terminal (a console on Windows).
bool StderrIsTerminal();

// Removes the file at path when the tool is interrupted (natively SIGINT, SIGTERM
// and SIGHUP; on Windows Ctrl+C, Ctrl+Break and the console closing); the
// interruption then ends the process as it would have. The latest call wins.
void RemoveFileOnInterrupt(const std::string& path);
// Forgets that file (it was renamed or removed).
void ForgetFileOnInterrupt();
