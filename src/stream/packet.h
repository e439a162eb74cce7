// Packet framing of the multiplexed stream: one packet per input sample, made of
// the stream id (low 8 bits), a zero byte, the optional 16-byte time block (the
// time value T twice, signed 64-bit little-endian) and the sample's bytes.
#pragma once

#include <cstddef>

#include "platform/platform.h"

inline constexpr LONGLONG MUX_TIME_SCALE_UNITS = 10000000;  // REFERENCE_TIME units per second
inline constexpr DWORD MUX_DEFAULT_TIME_SCALE = 1000;       // scale of an input with neither header kept
inline constexpr size_t MUX_PACKET_HEAD_SIZE = 2;           // stream id and the reserved zero byte
inline constexpr size_t MUX_TIME_BLOCK_SIZE = 16;           // T at offset 2 and again at offset 10

// Length of the packet for cbPayload payload bytes: cbPayload + 2, or + 18 with
// the time block. cbPayload must leave room for the head in size_t.
size_t PacketLength(size_t cbPayload, bool bTimeBlock) noexcept;

// The time value T of a start time in a stream's time scale:
// (scale * tStart) / 10,000,000, in signed 64-bit arithmetic, truncating toward
// zero. The 32-bit scale is widened as a signed value (so a scale with the top bit
// set counts as negative). A product beyond the 64-bit range wraps as two's
// complement instead of being undefined.
LONGLONG ComputeTimeValue(DWORD dwScale, REFERENCE_TIME tStart) noexcept;

// Frames one packet into pBuffer, which holds cbBuffer bytes: byte 0 the low 8 bits
// of streamId, byte 1 zero, with bTimeBlock the 16-byte time block holding
// tTimeValue at offsets 2 and 10, then the cbPayload bytes of pPayload (which must
// not overlap pBuffer). On S_OK *pcbPacket is the packet length.
// Refusals write nothing to pBuffer and leave *pcbPacket alone:
//   E_POINTER              pBuffer or pcbPacket null, or pPayload null with cbPayload > 0
//   VFW_E_BUFFER_OVERFLOW  the packet is longer than cbBuffer
HRESULT WritePacket(BYTE* pBuffer, size_t cbBuffer, LONG streamId, bool bTimeBlock, LONGLONG tTimeValue,
                    const BYTE* pPayload, size_t cbPayload, size_t* pcbPacket) noexcept;
