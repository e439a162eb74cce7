// recordinguntilkilled: records from live sources (tests/writer/recordinggraph.h)
// through the registered multiplexer and MP4 File Writer in fragments of one
// second, and never ends by itself: the killed-recording test ends it with
// TerminateProcess. While it records it writes, about every 50 ms, the number of
// video frames its source has delivered into COUNTFILE (replaced whole each time).
//
// usage: recordinguntilkilled OUTPUT COUNTFILE
// Exits 1 (with a line on standard error) when the graph cannot be built or run.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/comref.h"
#include "platform/strings.h"
#include "recordinggraph.h"
#include "tesselmux/mp4filewriter.h"

namespace {

const REFERENCE_TIME kFragment = 10000000;  // 1 s

int Fail(const std::string& what, HRESULT hr) {
    std::fprintf(stderr, "recordinguntilkilled: %s: 0x%08lX\n", what.c_str(), static_cast<unsigned long>(hr));
    return 1;
}

// The count into path, written beside it first and moved over it, so that a
// reader never sees a part of it.
void WriteCount(const std::wstring& path, long count) {
    const std::wstring partial = path + L".new";
    {
        std::ofstream out(Narrow(partial), std::ios::trunc);
        out << count << '\n';
    }
    MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return Fail("usage: recordinguntilkilled OUTPUT COUNTFILE", E_INVALIDARG);
    CRecordingGraph graph;
    std::string what;
    HRESULT hr = graph.Build(argv[1], RecordingPlan(), &what);
    if (FAILED(hr)) return Fail(what, hr);
    CComRef<IMp4WriterSettings> settings;
    hr = graph.Writer()->QueryInterface(IID_IMp4WriterSettings, settings.OutVoid());
    if (SUCCEEDED(hr)) hr = settings->SetFragmentDuration(kFragment);
    if (FAILED(hr)) return Fail("fragments", hr);
    hr = graph.Control()->Run();
    if (FAILED(hr)) return Fail("run", hr);
    for (;;) {
        WriteCount(argv[2], graph.Video()->DeliveredCount());
        Sleep(50);
    }
}
