// A recording in fragments survives the process: recordinguntilkilled (beside
// this program) records until TerminateProcess ends it, and the temporary file it
// leaves (".NAME.PID.part" beside the output, the name the writer uses while it
// writes) opens and holds every video frame from the first up to within one
// fragment (1 s, 25 frames) of the last the source had delivered.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/strings.h"
#include "readback.h"
#include "testfolder.h"

namespace {

const DWORD kRecordMs = 3000;
const DWORD kStartWaitMs = 30000;
const long kFramesPerFragment = 25;
// Frames that may be between the source and the file besides the last fragment:
// the multiplexer's queue and the sources' lead (each about 0.1 s) and the
// writer's thread, for a loaded machine generously (another second).
const long kInFlight = 25;

std::wstring ChildPath() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + L"recordinguntilkilled.exe";
}

// The count the child wrote last; -1 while there is none.
long ReadCount(const std::string& path) {
    std::ifstream in(path);
    long count = -1;
    return in >> count ? count : -1;
}

TEST(KilledRecording, TheTemporaryFilePlaysUpToTheLastFragment) {
    // The count in a folder of its own: the child replaces it through a second
    // file, which a kill may leave behind.
    CTestFolder folder("tm_killed"), counts("tm_killed_count");
    ASSERT_TRUE(folder.Ok() && counts.Ok());
    const std::string countPath = counts.Path("count");
    std::wstring command = L"\"" + ChildPath() + L"\" \"" + folder.WidePath("killed.mp4") + L"\" \"" +
                           counts.WidePath("count") + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << GetLastError();
    // Recording: the source has begun to deliver.
    DWORD waited = 0;
    while (ReadCount(countPath) <= 0 && waited < kStartWaitMs &&
           WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT)
        waited += 50;
    const bool bRecording = ReadCount(countPath) > 0;
    if (bRecording) Sleep(kRecordMs);
    const long nDelivered = ReadCount(countPath);
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(bRecording) << "the child did not start recording";

    const std::string part = ".killed.mp4." + std::to_string(process.dwProcessId) + ".part";
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{part})) << "only the temporary file is left";
    const FileReadBack file = ReadBack(folder.Path(part));
    ASSERT_TRUE(file.bOpened);
    const StreamReadBack* video = file.Stream(true);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(file.Stream(false), nullptr);
    EXPECT_TRUE(IsWholePrefix(video->frames)) << ::testing::PrintToString(video->frames);
    const long nVideo = static_cast<long>(video->frames.size());
    EXPECT_LE(nVideo, nDelivered);
    EXPECT_GE(nVideo, nDelivered - kFramesPerFragment - kInFlight) << nDelivered << " frames delivered";
}

}  // namespace
