// CIndexShadow: a second mp4 muxer, in plain (unfragmented) mode, fed the same
// packets as a fragmented recording but writing no media data, so that at the
// end it holds the very index (moov) that a plain recording of those packets
// gets: the same sample tables, edit lists, durations and tags. Only its chunk
// offsets point into its own, unwritten layout; the index rewrite replaces them.
// Its output is an AVIOContext that drops every byte except those of the header
// (ftyp) and of the trailer (moov), which it keeps; its media data is written
// without a copy (a direct context).
#pragma once

#include <cstdint>
#include <vector>

#include "libav/holders.h"
#include "libav/libav.h"

class CIndexShadow {
public:
    CIndexShadow() = default;
    ~CIndexShadow();
    CIndexShadow(const CIndexShadow&) = delete;
    CIndexShadow& operator=(const CIndexShadow&) = delete;

    // Streams like those of pModel (codec parameters, time bases, frame rates,
    // aspect ratios, dispositions, side data, tags, its file tags and compliance), which has
    // not written its header yet, then the
    // shadow's plain header. Returns 0 or a negative libav result.
    int Begin(const AVFormatContext* pModel);
    // The packet as it goes to the model's stream of the same index, whose time
    // base is modelTimeBase (the packet is not changed). 0 or a libav result.
    int Packet(const AVPacket* pPacket, AVRational modelTimeBase);
    // Writes the trailer. Returns 0 or a negative libav result; *pFtyp and *pMoov
    // get those boxes as a plain recording has them.
    int End(std::vector<uint8_t>* pFtyp, std::vector<uint8_t>* pMoov);

private:
    static int Write(void* pOpaque, uint8_t* pBuffer, int cbBuffer);
    static int64_t Seek(void* pOpaque, int64_t offset, int whence);
    // Keeps bytes written at m_position while a region is being kept.
    void Keep(const uint8_t* pBuffer, int cbBuffer);

    AVOutputHolder m_pContext;
    AVIOContext* m_pOutput = nullptr;  // owned, with its buffer
    AVPacketHolder m_pPacket;
    int64_t m_position = 0;
    int64_t m_size = 0;
    bool m_bKeeping = false;
    int64_t m_keptStart = 0;         // the file position of m_Kept[0]
    std::vector<uint8_t> m_Kept;     // the region being kept
};
