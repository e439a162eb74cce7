// What the MP4 Recorder's graph tests need of the build they run in: the modules
// made known to COM, a folder for their files, and the MP4 read back.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/platform.h"

// Makes the recorder's class and the multiplexer's known to CoCreateInstance:
// natively both modules are registered with the host (as regsvr32 would); in the
// windows build the test tier has registered them with regsvr32 already.
HRESULT RegisterRecorderModules();

// A fresh folder for one test's files (removed with them when it goes), and
// paths in it, as the platform's file functions and libavformat take them.
class RecorderFolder {
public:
    RecorderFolder();
    ~RecorderFolder();
    RecorderFolder(const RecorderFolder&) = delete;
    RecorderFolder& operator=(const RecorderFolder&) = delete;
    bool Ok() const { return !m_strDir.empty(); }
    std::string Path(const std::string& name) const;
    // The names in the folder, sorted.
    std::vector<std::string> Files() const;

private:
    std::string m_strDir;
};

// What libavformat reads in an MP4: each stream's codec and packet count, in
// stream order. Empty when it cannot open the file.
struct StreamCount {
    std::string codec;  // avcodec_get_name
    int packets = 0;
    bool operator==(const StreamCount& other) const { return codec == other.codec && packets == other.packets; }
};
std::vector<StreamCount> StreamsIn(const std::string& path);
void PrintTo(const StreamCount& s, std::ostream* os);
