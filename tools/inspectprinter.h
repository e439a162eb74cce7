// CInspectPrinter: prints what the multiplexer sends instead of writing a file —
// the track table, then one entry per packet (stream id, packet size, payload
// size, start, stop, sync point, time block) — in one of two formats, each its own
// class: text (textinspectprinter.h) or one JSON document (jsoninspectprinter.h).
// The base counts the packets and turns a failed write into a MediaError.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mp4/packetsink.h"

class CInspectPrinter : public CPacketSink {
public:
    // The printer of the format asked for, printing to out, which must outlive it.
    static std::unique_ptr<CInspectPrinter> Make(std::ostream& out, bool bJson);

    void Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) final;
    void Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) final;
    void End() final;

protected:
    explicit CInspectPrinter(std::ostream& out) : m_out(out) {}
    // The format's parts: the track table, packet number nPacket (from 0), and
    // what follows the last of nPackets packets.
    virtual void PrintTracks(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) = 0;
    virtual void PrintPacket(const MuxPacketView& packet, const MuxSampleInfo& info, long nPacket) = 0;
    virtual void PrintEnd(long nPackets) = 0;

    std::ostream& m_out;

private:
    void CheckWritten() const;

    long m_nPackets = 0;
};

// Lower-case hex digits of the bytes, no separators.
std::string HexString(const std::vector<BYTE>& bytes);
