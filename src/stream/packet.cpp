// Packet framing: the packet length, the time value T and the bounds-checked write
// of one packet into a caller's buffer.
#include "stream/packet.h"

#include <cstdint>
#include <cstring>

#include "stream/bytes.h"

size_t PacketLength(size_t cbPayload, bool bTimeBlock) noexcept {
    return cbPayload + MUX_PACKET_HEAD_SIZE + (bTimeBlock ? MUX_TIME_BLOCK_SIZE : 0);
}

LONGLONG ComputeTimeValue(DWORD dwScale, REFERENCE_TIME tStart) noexcept {
    const int64_t scale = static_cast<int32_t>(dwScale);
    // The multiplication is done on the unsigned bit patterns so that an overflow
    // wraps (two's complement) rather than being undefined; the division is signed.
    const uint64_t product = static_cast<uint64_t>(scale) * static_cast<uint64_t>(tStart);
    return static_cast<int64_t>(product) / MUX_TIME_SCALE_UNITS;
}

HRESULT WritePacket(BYTE* pBuffer, size_t cbBuffer, LONG streamId, bool bTimeBlock, LONGLONG tTimeValue,
                    const BYTE* pPayload, size_t cbPayload, size_t* pcbPacket) noexcept {
    if (pBuffer == nullptr || pcbPacket == nullptr) return E_POINTER;
    if (pPayload == nullptr && cbPayload > 0) return E_POINTER;
    const size_t cbHead = PacketLength(0, bTimeBlock);
    // Compared without forming cbHead + cbPayload, which could wrap.
    if (cbBuffer < cbHead || cbPayload > cbBuffer - cbHead) return VFW_E_BUFFER_OVERFLOW;
    pBuffer[0] = static_cast<BYTE>(streamId & 0xFF);
    pBuffer[1] = 0;
    if (bTimeBlock) {
        StoreLe64(pBuffer + 2, static_cast<uint64_t>(tTimeValue));
        StoreLe64(pBuffer + 10, static_cast<uint64_t>(tTimeValue));
    }
    if (cbPayload > 0) std::memcpy(pBuffer + cbHead, pPayload, cbPayload);
    *pcbPacket = cbHead + cbPayload;
    return S_OK;
}
