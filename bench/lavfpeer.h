// CLavfPeer: libavformat's interleaver as the benchmark's peer. It feeds the same
// packet sequence as the multiplexer cases (nInputs streams, round robin, equal
// start times within a round) to av_interleaved_write_frame over the null muxer,
// copying each payload once into a fresh refcounted packet, as a demuxing or
// encoding program hands packets to a muxer. Each stream copies from a payload
// buffer of its own, as each multiplexer input reads its own feed's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVPacket;

class CLavfPeer {
public:
    // Opens the null muxer with nInputs audio streams in 100 ns units; Ok() tells
    // whether that worked.
    CLavfPeer(int nInputs, size_t cbPayload);
    ~CLavfPeer();
    CLavfPeer(const CLavfPeer&) = delete;
    CLavfPeer& operator=(const CLavfPeer&) = delete;

    bool Ok() const { return m_pContext != nullptr; }
    // One round: a packet for each stream starting at tStart, lasting tDuration.
    // False when libavformat refuses one.
    bool Round(int64_t tStart, int64_t tDuration);

private:
    AVFormatContext* m_pContext = nullptr;
    AVPacket* m_pPacket = nullptr;
    int m_nInputs;
    size_t m_cbPayload;
    std::vector<std::vector<uint8_t>> m_Payloads;  // one per stream
};
