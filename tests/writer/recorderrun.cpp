// The MP4 Recorder tests' folder and the MP4 read back with libavformat, the
// same in both builds.
#include "recorderrun.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "libav/libav.h"
#include "platform/files.h"

// Gives each test a temporary folder that is deleted with its object, and counts the packets per
// stream of a recorded file. Process id and counter together keep folder names apart, both between
// processes and within one.
RecorderFolder::RecorderFolder() {
    static std::atomic<int> s_nFolders{0};
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) /
                                      ("tm_mp4recorder_" + std::to_string(CurrentProcessId()) + "_" +
                                       std::to_string(++s_nFolders));
    // create_directories returns false for a directory that already exists, so m_strDir stays
    // empty and the destructor won't delete a folder this object did not make.
    if (!ec && std::filesystem::create_directories(dir, ec) && !ec) m_strDir = dir.string();
}

RecorderFolder::~RecorderFolder() {
    std::error_code ec;
    if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir, ec);
}

std::string RecorderFolder::Path(const std::string& name) const {
    return (std::filesystem::path(m_strDir) / name).string();
}

std::vector<std::string> RecorderFolder::Files() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_strDir, ec))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Streams are listed before any packet is read, so one without packets still appears, with 0. A
// file that does not open gives an empty list.
std::vector<StreamCount> StreamsIn(const std::string& path) {
    std::vector<StreamCount> streams;
    AVFormatContext* pContext = nullptr;
    if (avformat_open_input(&pContext, path.c_str(), nullptr, nullptr) < 0) return streams;
    for (unsigned i = 0; i < pContext->nb_streams; ++i)
        streams.push_back({avcodec_get_name(pContext->streams[i]->codecpar->codec_id), 0});
    AVPacket* pPacket = av_packet_alloc();
    while (av_read_frame(pContext, pPacket) >= 0) {
        ++streams[static_cast<size_t>(pPacket->stream_index)].packets;
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    avformat_close_input(&pContext);
    return streams;
}

// GoogleTest finds this by argument lookup and prints mpeg4:10 in failure messages.
void PrintTo(const StreamCount& s, std::ostream* os) { *os << s.codec << ":" << s.packets; }
