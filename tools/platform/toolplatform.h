// What the tool and its MP4 writer do differently on the two platforms, behind one
// set of functions; the build picks the files of its platform: console_*.cpp (the
// command line, the terminal and interruption: the tool only) and toolplatform_*.cpp (files,
// shared with the MP4 File Writer filter). Paths are UTF-8 on both.
#pragma once

#include <string>
#include <vector>

// The command line's arguments after the program name, as UTF-8.
std::vector<std::string> ToolArguments(int argc, char** argv);

// True when standard error is a terminal (a console on Windows).
bool StderrIsTerminal();

// The current process's id, for names that must not collide between runs.
unsigned long CurrentProcessId();

// The characters that separate folders in a path: "/" natively, "/\\" on Windows.
const char* PathSeparators();

// Renames from to to, replacing a file of that name. True on success; false with
// *pError holding the system's reason otherwise.
bool RenameReplacing(const std::string& from, const std::string& to, std::string* pError);

// Removes the file; nothing happens when there is none.
void RemoveFileIfPresent(const std::string& path);

// True when the file exists and can be opened for reading.
bool FileIsReadable(const std::string& path);

// Removes the file at path when the tool is interrupted (natively SIGINT, SIGTERM
// and SIGHUP; on Windows Ctrl+C, Ctrl+Break and the console closing); the
// interruption then ends the process as it would have. The latest call wins.
void RemoveFileOnInterrupt(const std::string& path);
// Forgets that file (it was renamed or removed).
void ForgetFileOnInterrupt();
