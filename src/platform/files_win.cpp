// The file functions on Windows: UTF-8 paths become wide ones for the
// system's calls.
#include "platform/files.h"

#include "platform/platform.h"
#include "platform/strings.h"

namespace {

// The system's message for an error code, without the closing period and newline.
std::string SystemErrorText(DWORD error) {
    WCHAR* pText = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, hence the cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such
    // as %1 alone, since no arguments are passed for them.
    const DWORD cch = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<WCHAR*>(&pText), 0, nullptr);
    // A code without a system message gives its number, as in "error 1234".
    std::string text = cch ? Narrow(pText) : "error " + std::to_string(error);
    if (pText) LocalFree(pText);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
    return text;
}

// A handle for reading the file's attributes only (directories too); closed by its owner.
class CAttributeHandle {
public:
    // An access of 0 asks for neither reading nor writing, and full sharing keeps other users of
    // the file undisturbed. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory.
    explicit CAttributeHandle(const std::string& path)
        : m_h(CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    ~CAttributeHandle() {
        if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    }
    // A copy would close the same handle a second time.
    CAttributeHandle(const CAttributeHandle&) = delete;
    CAttributeHandle& operator=(const CAttributeHandle&) = delete;
    bool Ok() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

}  // namespace

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

const char* PathSeparators() { return "/\\"; }

bool RenameReplacing(const std::string& from, const std::string& to, std::string* pError) {
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a
    // copy, so both names need to be on one volume.
    if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    *pError = SystemErrorText(GetLastError());
    return false;
}

void RemoveFileIfPresent(const std::string& path) { DeleteFileW(Widen(path).c_str()); }

bool FileIsReadable(const std::string& path) {
    // Opening the file tests the access rights and the sharing modes of its other users together.
    // A directory gives false, because this open lacks FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE hFile = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    CloseHandle(hFile);
    return true;
}

FileKind KindOfFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FileKind::Directory;
    const CAttributeHandle file(path);
    // Attributes that were read show that the name exists, so a file that cannot be opened still
    // counts as Regular.
    if (!file.Ok()) return attributes == INVALID_FILE_ATTRIBUTES ? FileKind::Missing : FileKind::Regular;
    // The name alone does not tell a device from a file; the type of the opened handle does. The
    // console, for one, is not FILE_TYPE_DISK and gives Other.
    return GetFileType(file.Get()) == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
}

bool IdentifyFile(const std::string& path, FileIdentity* pIdentity) {
    const CAttributeHandle file(path);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!file.Ok() || !GetFileInformationByHandle(file.Get(), &info)) return false;
    pIdentity->volume = info.dwVolumeSerialNumber;
    // The cast comes before the shift because the high half is a 32-bit value: high 1 and low 2
    // give 0x100000002.
    pIdentity->index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

std::string FollowLinks(const std::string& path) { return path; }
