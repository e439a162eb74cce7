// The tool's platform functions on Windows: UTF-8 paths become wide ones for the
// system's calls; the command line is read wide.
#include "tools/platform/toolplatform.h"

#include "platform/platform.h"

#include <io.h>
#include <shellapi.h>

#include <cstdio>

namespace {

// Wraps the system's wide-character calls so that callers see only UTF-8: Wide converts on the way
// in, Utf8 on the way out. The path to remove on interruption is state shared between the tool's
// threads and the console handler's thread, and each access to it holds InterruptLock.
std::string Utf8(const wchar_t* text) {
    const int cb = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (cb <= 1) return std::string();
    std::string out(static_cast<size_t>(cb - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], cb, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    // A length of -1 makes the count include the terminating zero: "a.mp4" gives 6, and the string
    // is made 5 long. A count of 0 is a failed conversion and 1 an empty text.
    const int cch = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (cch <= 1) return std::wstring();
    std::wstring out(static_cast<size_t>(cch - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], cch);
    return out;
}

std::string SystemErrorText(DWORD error) {
    wchar_t* pText = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in pText, hence
    // the cast of &pText and the LocalFree below.
    const DWORD cch = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
    std::string text = cch ? Utf8(pText) : "error " + std::to_string(error);
    if (pText) LocalFree(pText);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
    // "Access is denied.\r\n" has become "Access is denied", which fits inside a longer line.
    return text;
}


// The file to remove when the console interrupts the tool; the handler runs on a
// thread of its own, so the path is guarded.
CRITICAL_SECTION* InterruptLock() {
    static CRITICAL_SECTION lock;
    // A local static is initialised once even when two threads arrive together, so the lock is
    // ready before anyone enters it.
    static const bool bReady = (InitializeCriticalSection(&lock), true);
    (void)bReady;
    return &lock;
}
std::wstring g_interruptPath;

BOOL WINAPI RemoveOnConsoleEvent(DWORD) {
    EnterCriticalSection(InterruptLock());
    // Deleting under the lock means that once ForgetFileOnInterrupt has returned, the handler no
    // longer removes that file.
    if (!g_interruptPath.empty()) DeleteFileW(g_interruptPath.c_str());
    g_interruptPath.clear();
    LeaveCriticalSection(InterruptLock());
    return FALSE;  // the next handler, in the end the default one, ends the process
}

}  // namespace

std::vector<std::string> ToolArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* pArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!pArgs) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8(pArgs[i]));
    // The array and its strings are one block, so a single call frees them, after the last
    // conversion.
    LocalFree(pArgs);
    return args;
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

const char* PathSeparators() { return "/\\"; }

bool RenameReplacing(const std::string& from, const std::string& to, std::string* pError) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    *pError = SystemErrorText(GetLastError());
    return false;
}

// The result is ignored, so a failed removal is as silent as a missing file.
void RemoveFileIfPresent(const std::string& path) { DeleteFileW(Wide(path).c_str()); }

bool FileIsReadable(const std::string& path) {
    const HANDLE hFile = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    CloseHandle(hFile);
    return true;
}

void RemoveFileOnInterrupt(const std::string& path) {
    // The static registers the handler on the first call only; registering again would add it to
    // the list a second time.
    static const bool bHandlerSet = SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE) != FALSE;
    (void)bHandlerSet;
    EnterCriticalSection(InterruptLock());
    g_interruptPath = Wide(path);
    LeaveCriticalSection(InterruptLock());
}

void ForgetFileOnInterrupt() {
    EnterCriticalSection(InterruptLock());
    g_interruptPath.clear();
    LeaveCriticalSection(InterruptLock());
}
