// The synthesised MPEG-4 Visual header checked with a real decoder (ffmpeg): frames
// that ffmpeg encodes with the time base 1/R are stripped of ffmpeg's own headers,
// given the header that the format analysis makes for FORMAT_VideoInfo video of
// the same size and rate, and decoded again. Every frame must decode, at the size
// the header gives, to the same pictures as ffmpeg's own stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "input/inputformat.h"
#include "testmediatype.h"

#ifndef TM_FFMPEG
#define TM_FFMPEG "ffmpeg"
#endif
#ifndef TM_FFPROBE
#define TM_FFPROBE "ffprobe"
#endif

namespace {

const GUID kXvid = {0x44495658, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const int kFrames = 12;

// Runs a shell command; returns its standard output, and its exit status in *pStatus.
std::string RunCommand(const std::string& command, int* pStatus) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *pStatus = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
    *pStatus = pclose(pipe);
    return output;
}

std::vector<BYTE> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The picture hashes (last column of ffmpeg's framemd5 output), one per frame.
std::vector<std::string> FrameHashes(const std::filesystem::path& file, std::string* pErrors) {
    int status = 0;
    const std::filesystem::path errors = file.string() + ".err";
    const std::string out =
        RunCommand(std::string(TM_FFMPEG) + " -nostdin -v error -f m4v -i '" + file.string() + "' -f framemd5 - 2>'" +
                errors.string() + "'",
            &status);
    const std::vector<BYTE> err = ReadFile(errors);
    *pErrors = std::string(err.begin(), err.end());
    if (status != 0) *pErrors += "ffmpeg exit status " + std::to_string(status);
    std::vector<std::string> hashes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        hashes.push_back(line.substr(line.find_last_of(',') + 1));
    }
    return hashes;
}

// "W,H" of every decoded frame, as ffprobe reports them.
std::vector<std::string> FrameSizes(const std::filesystem::path& file) {
    int status = 0;
    const std::string out = RunCommand(std::string(TM_FFPROBE) +
                                           " -v error -f m4v -show_entries frame=width,height -of csv=p=0 '" +
                                           file.string() + "'",
                                       &status);
    std::vector<std::string> sizes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) sizes.push_back(line);
    }
    return sizes;
}

// The configuration the format analysis keeps for a plain FORMAT_VideoInfo type.
std::vector<BYTE> SynthesisedHeader(LONG width, LONG height, REFERENCE_TIME avgTimePerFrame, DWORD* pRate) {
    CInputFormat format;
    TestMediaType mt(MEDIATYPE_Video, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, width, height, avgTimePerFrame));
    EXPECT_EQ(format.SetMediaType(mt.Get()), S_OK);
    *pRate = format.Rate();
    if (!format.Config()) return {};
    return std::vector<BYTE>(format.Config(), format.Config() + format.ConfigSize());
}

// ffmpeg's elementary stream from the first VOP start code (00 00 01 B6) on,
// without its visual object sequence, object, layer, user data and GOV headers.
std::vector<BYTE> FramesOnly(const std::vector<BYTE>& stream) {
    const BYTE vop[4] = {0x00, 0x00, 0x01, 0xB6};
    for (size_t i = 0; i + 4 <= stream.size(); ++i) {
        if (std::equal(vop, vop + 4, stream.begin() + std::ptrdiff_t(i))) {
            return std::vector<BYTE>(stream.begin() + std::ptrdiff_t(i), stream.end());
        }
    }
    return {};
}

struct DecoderCase {
    const char* name;
    LONG width;
    LONG height;
    REFERENCE_TIME avgTimePerFrame;  // what the media type says
    const char* ffmpegRate;          // the same frame rate for ffmpeg's test source
    DWORD rate;                      // frames per 1000 s that the header codes
};
TM_PRINT_CASE_AS_NAME(DecoderCase)

class DecoderCheck : public ::testing::TestWithParam<DecoderCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tm_m4v_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }

    // Encodes the test pattern at width x height with ffmpeg's MPEG-4 Part 2
    // encoder, time base 1/rate, a key frame every 5 frames; returns the file.
    std::filesystem::path Encode(LONG width, LONG height, const char* ffmpegRate, DWORD rate) {
        const std::filesystem::path file = m_Dir / "reference.m4v";
        int status = 0;
        RunCommand(std::string(TM_FFMPEG) + " -nostdin -v error -y -f lavfi -i testsrc=size=" + std::to_string(width) + "x" +
                std::to_string(height) + ":rate=" + ffmpegRate + " -frames:v " + std::to_string(kFrames) +
                " -c:v mpeg4 -g 5 -enc_time_base 1/" + std::to_string(rate) + " -f m4v '" + file.string() + "'",
            &status);
        EXPECT_EQ(status, 0) << "ffmpeg could not encode";
        return file;
    }

    std::filesystem::path m_Dir;
};

TEST_P(DecoderCheck, EveryFrameDecodesWithOurHeader) {
    const DecoderCase& c = GetParam();
    DWORD rate = 0;
    const std::vector<BYTE> header = SynthesisedHeader(c.width, c.height, c.avgTimePerFrame, &rate);
    ASSERT_EQ(header.size(), 29u);
    ASSERT_EQ(rate, c.rate);

    const std::filesystem::path reference = Encode(c.width, c.height, c.ffmpegRate, c.rate);
    const std::vector<BYTE> frames = FramesOnly(ReadFile(reference));
    ASSERT_FALSE(frames.empty()) << "no VOP in ffmpeg's stream";
    std::vector<BYTE> ours = header;
    ours.insert(ours.end(), frames.begin(), frames.end());
    const std::filesystem::path oursFile = m_Dir / "ours.m4v";
    WriteFile(oursFile, ours);

    std::string referenceErrors, oursErrors;
    const std::vector<std::string> expected = FrameHashes(reference, &referenceErrors);
    ASSERT_EQ(expected.size(), size_t(kFrames)) << referenceErrors;
    const std::vector<std::string> decoded = FrameHashes(oursFile, &oursErrors);
    EXPECT_EQ(oursErrors, "");
    EXPECT_EQ(decoded, expected);
    const std::string size = std::to_string(c.width) + "," + std::to_string(c.height);
    EXPECT_EQ(FrameSizes(oursFile), std::vector<std::string>(kFrames, size));
}

INSTANTIATE_TEST_SUITE_P(
    Ffmpeg, DecoderCheck,
    ::testing::Values(DecoderCase{"cif_25", 352, 288, 400000, "25", 25000},
                      DecoderCase{"cif_default_rate", 352, 288, 0, "25", 25000},
                      DecoderCase{"qcif_15", 176, 144, 666666, "15", 15000},
                      DecoderCase{"vga_29_97", 640, 480, 333667, "2997/100", 29970},
                      DecoderCase{"pal_25", 720, 576, 400000, "25", 25000},
                      DecoderCase{"hd720_50", 1280, 720, 200000, "50", 50000},
                      DecoderCase{"hd1080_30", 1920, 1080, 333333, "30", 30000},
                      DecoderCase{"qvga_60", 320, 240, 166666, "60", 60000},
                      DecoderCase{"small_8", 160, 120, 1250000, "8", 8000},
                      DecoderCase{"not_macroblock_multiple_24", 350, 286, 416666, "24", 24000}));

// The check can tell a wrong header: frames of a 352 x 288 stream behind a header
// for 176 x 144 do not decode to ffmpeg's pictures at 352 x 288.
TEST_F(DecoderCheck, WrongSizeHeaderIsCaught) {
    DWORD rate = 0;
    const std::vector<BYTE> header = SynthesisedHeader(176, 144, 400000, &rate);
    const std::filesystem::path reference = Encode(352, 288, "25", 25000);
    std::vector<BYTE> ours = header;
    const std::vector<BYTE> frames = FramesOnly(ReadFile(reference));
    ours.insert(ours.end(), frames.begin(), frames.end());
    const std::filesystem::path oursFile = m_Dir / "ours.m4v";
    WriteFile(oursFile, ours);
    std::string referenceErrors, oursErrors;
    const std::vector<std::string> expected = FrameHashes(reference, &referenceErrors);
    ASSERT_EQ(expected.size(), size_t(kFrames));
    EXPECT_NE(FrameHashes(oursFile, &oursErrors), expected);
    EXPECT_NE(FrameSizes(oursFile), std::vector<std::string>(kFrames, "352,288"));
}

}  // namespace
