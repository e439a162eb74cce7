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

// Installs the interruption handlers (natively for SIGINT, SIGTERM and SIGHUP,
// leaving a signal that the caller set to be ignored ignored; on Windows for
// Ctrl+C, Ctrl+Break and the console closing). Called before any file is made;
// later calls do nothing.
void InstallInterruptHandlers();
// Removes the file at path when the tool is interrupted; the interruption then
// ends the process as it would have. Installs the handlers if need be. Called
// before the file is created, so that no moment of its life is left out. The
// latest call wins.
void RemoveFileOnInterrupt(const std::string& path);
// Forgets that file (it was renamed or removed).
void ForgetFileOnInterrupt();
