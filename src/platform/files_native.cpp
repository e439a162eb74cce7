// The file functions on Linux (POSIX).
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

const char* PathSeparators() { return "/"; }

bool RenameReplacing(const std::string& from, const std::string& to, std::string* pError) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *pError = std::strerror(errno);
    return false;
}

void RemoveFileIfPresent(const std::string& path) { std::remove(path.c_str()); }

bool FileIsReadable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

FileKind KindOfFile(const std::string& path) {
    struct stat st;
    // A failed stat counts as Missing whatever its cause. Because stat follows links, a link whose
    // target is gone gives Missing too.
    if (stat(path.c_str(), &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    return FileKind::Other;
}

bool IdentifyFile(const std::string& path, FileIdentity* pIdentity) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    pIdentity->volume = static_cast<unsigned long long>(st.st_dev);
    pIdentity->index = static_cast<unsigned long long>(st.st_ino);
    return true;
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int nLinks = 0; nLinks < 40; ++nLinks) {
        struct stat st;
        // lstat looks at the link itself, where stat would look at its target. A name that does
        // not exist yet ends the walk here, so a link to a file still to be created gives that
        // file's path.
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // The size of a link is the length of its target; 255 stands in when the system reports 0.
        // The extra byte lets the next check tell a whole target from a cut one, as readlink
        // truncates silently.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t cb = readlink(current.c_str(), target.data(), target.size());
        if (cb < 0 || static_cast<size_t>(cb) >= target.size()) return current;
        const std::string next(target.data(), static_cast<size_t>(cb));
        const size_t slash = current.find_last_of('/');
        // For example, /a/b/link with the target ../c becomes /a/b/../c; the dots are left for the
        // system to resolve.
        current = next[0] == '/' || slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
    }
    return current;
}
