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

// What a path names, its links followed: nothing, a regular file, a directory,
// or something else (a pipe, a device, a socket).
enum class FileKind { Missing, Regular, Directory, Other };
FileKind KindOfFile(const std::string& path);

// Which file a path names, its links followed: natively the device and inode,
// on Windows the volume serial number and file index. Two paths with equal
// identities name one file (through links, hard links included).
struct FileIdentity {
    unsigned long long volume;
    unsigned long long index;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};
// True with *pIdentity set when the file exists.
bool IdentifyFile(const std::string& path, FileIdentity* pIdentity);

// The path that a write to path reaches: natively, while path is a symbolic
// link, its target (a relative target taken from the link's folder), at most 40
// links deep; path itself when it is no link. On Windows path itself.
std::string FollowLinks(const std::string& path);
