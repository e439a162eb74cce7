// The file functions that the MP4 writer and the tool use, on both platforms: the build
// picks files_native.cpp (POSIX) or files_win.cpp. Paths are UTF-8 on both.
#pragma once

#include <string>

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
