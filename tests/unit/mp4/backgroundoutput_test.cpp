// The background output: what the muxer writes and seeks reaches the file in its
// order, a failure to write comes back to the muxer's side, and an output dropped
// half-way stops at once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "mp4/backgroundoutput.h"
#include "tempdir.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes of a run-length pattern, so that a block out of order or lost shows.
std::vector<uint8_t> Pattern(size_t cb) {
    std::vector<uint8_t> bytes(cb);
    for (size_t n = 0; n < cb; ++n) bytes[n] = static_cast<uint8_t>((n / 1000 + n) & 0xFF);
    return bytes;
}

class BackgroundOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.Ok());
        dir = tmp.Dir();
        path = tmp.Path("out.bin");
    }
    CTempDir tmp{"tm_bgoutput"};
    std::string dir;
    std::string path;
};

// Far more than the blocks in flight, in writes of uneven sizes, then what the mp4
// muxer does at its end: a seek back to patch a few bytes, a seek to the end, more
// bytes, and the size asked (after a flush).
TEST_F(BackgroundOutput, FileHoldsTheWritesAndPatchesInOrder) {
    const std::vector<uint8_t> bytes = Pattern(9 * 1000 * 1000 + 17);
    {
        CBackgroundOutput output;
        ASSERT_EQ(output.Open(path), 0);
        AVIOContext* pb = output.Context();
        size_t cbDone = 0;
        for (int n = 0; cbDone < bytes.size(); ++n) {
            const size_t cb = std::min<size_t>(bytes.size() - cbDone, 1 + (n * 7919) % 300000);
            avio_write(pb, bytes.data() + cbDone, static_cast<int>(cb));
            cbDone += cb;
        }
        EXPECT_EQ(avio_seek(pb, 100, SEEK_SET), 100);
        avio_wb32(pb, 0xDEADBEEF);
        EXPECT_EQ(avio_seek(pb, static_cast<int64_t>(bytes.size()), SEEK_SET), static_cast<int64_t>(bytes.size()));
        avio_wb32(pb, 0x01020304);
        avio_flush(pb);  // the file's size counts every block handed on, written or queued
        EXPECT_EQ(avio_size(pb), static_cast<int64_t>(bytes.size() + 4));
        EXPECT_EQ(output.Finish(), 0);
    }
    std::vector<uint8_t> expected = bytes;
    const uint8_t patch[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::copy(patch, patch + 4, expected.begin() + 100);
    expected.insert(expected.end(), {0x01, 0x02, 0x03, 0x04});
    const std::vector<uint8_t> got = ReadAll(path);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the file differs from what was written";
}

// A device that takes no byte (ENOSPC): the failure reaches the writing side (the
// context's error, which libavformat returns from its calls) and Finish.
TEST_F(BackgroundOutput, FailureToWriteComesBackToTheMuxer) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    CBackgroundOutput output;
    ASSERT_EQ(output.Open("/dev/full"), 0);
    const std::vector<uint8_t> bytes = Pattern(4 * 1000 * 1000);
    avio_write(output.Context(), bytes.data(), static_cast<int>(bytes.size()));
    avio_flush(output.Context());
    EXPECT_EQ(output.Finish(), AVERROR(ENOSPC));
}

TEST_F(BackgroundOutput, OpenOfAnUnwritablePathFails) {
    CBackgroundOutput output;
    EXPECT_LT(output.Open(dir + "/missing/out.bin"), 0);
    EXPECT_EQ(output.Context(), nullptr);
}

// Descriptors of this process open on path.
int OpenDescriptorsOf(const std::string& path) {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        const ssize_t cb = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
        if (cb > 0 && std::string(target, static_cast<size_t>(cb)) == path) ++n;
    }
    return n;
}

// Dropped with blocks still queued (no Finish): it stops, and the file is closed
// before the caller goes on to remove it.
TEST_F(BackgroundOutput, AbandonedOutputClosesTheFile) {
    const std::vector<uint8_t> bytes = Pattern(3 * 1000 * 1000);
    CBackgroundOutput output;
    ASSERT_EQ(output.Open(path), 0);
    EXPECT_EQ(OpenDescriptorsOf(path), 1);
    avio_write(output.Context(), bytes.data(), static_cast<int>(bytes.size()));
    output.Abandon();
    EXPECT_EQ(output.Context(), nullptr);
    EXPECT_EQ(OpenDescriptorsOf(path), 0);
    EXPECT_LE(ReadAll(path).size(), bytes.size());
}

}  // namespace
