// The file functions on Linux (POSIX).
#include "platform/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

const char* PathSeparators() { return "/"; }

bool RenameReplacing(const std::string& from, const std::string& to, std::string* pError) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *pError = std::strerror(errno);
    return false;
}

void RemoveFileIfPresent(const std::string& path) { std::remove(path.c_str()); }

bool FileIsReadable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }
