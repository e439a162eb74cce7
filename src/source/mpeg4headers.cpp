// Reading MPEG-4 Part 2 video header fields through CBitReader.
#include "source/mpeg4headers.h"

#include "source/bitreader.h"

namespace {

// Locates start codes and decodes the bit fields behind them that time a stream's frames. The
// fields are read strictly in order, because each one's position depends on the widths and flags
// before it. The layer's timing must be read first: it supplies the bit width and upper limit with
// which a VOP header is then read.
const uint32_t kFineGranularityScalable = 0x12;
const uint32_t kExtendedPixelAspect = 0xF;
const uint32_t kGrayscaleShape = 3;
// first_half_bit_rate to its marker after latter_half_vbv_occupancy.
const size_t kVbvParameterBits = 79;

// The bits needed for the numbers 0 to resolution - 1, at least 1.
unsigned IncrementBits(uint32_t resolution) {
    // A resolution of 25 gives 5 bits, as 16 is too few and 32 enough; a resolution of 1 still
    // gives 1.
    unsigned bits = 1;
    while (bits < 16 && (uint32_t(1) << bits) < resolution) ++bits;
    return bits;
}

}  // namespace

size_t FindMpeg4StartCode(const BYTE* pBytes, size_t cbBytes, size_t from) {
    // Adding to i rather than subtracting from cbBytes keeps buffers shorter than 3 bytes from
    // wrapping around. A match may end the buffer, so callers check that a code byte follows.
    for (size_t i = from; i + 2 < cbBytes; ++i) {
        if (pBytes[i] == 0 && pBytes[i + 1] == 0 && pBytes[i + 2] == 1) return i;
    }
    return cbBytes;
}

bool ReadMpeg4LayerTiming(const BYTE* pBytes, size_t cbBytes, Mpeg4LayerTiming* pTiming) {
    CBitReader bits(pBytes, cbBytes);
    bits.Skip(1);  // random_accessible_vol
    if (bits.Read(8) == kFineGranularityScalable) return false;
    // This value stands when the layer has no identifier, and it decides below whether a shape
    // extension is present.
    uint32_t verid = 1;
    if (bits.Flag()) {  // is_object_layer_identifier
        verid = bits.Read(4);
        bits.Skip(3);  // video_object_layer_priority
    }
    if (bits.Read(4) == kExtendedPixelAspect) bits.Skip(16);  // par_width, par_height
    Mpeg4LayerTiming timing;
    timing.bLowDelayKnown = bits.Flag();  // vol_control_parameters
    if (timing.bLowDelayKnown) {
        bits.Skip(2);  // chroma_format
        timing.bLowDelay = bits.Flag();
        if (bits.Flag()) bits.Skip(kVbvParameterBits);
    }
    const uint32_t shape = bits.Read(2);
    // Skipping these bits when they are absent, or missing them when present, would shift the
    // resolution by 4 bits.
    if (shape == kGrayscaleShape && verid != 1) bits.Skip(4);  // video_object_layer_shape_extension
    bits.Skip(1);  // marker_bit
    timing.resolution = bits.Read(16);
    if (bits.Failed() || timing.resolution == 0) return false;
    timing.incrementBits = IncrementBits(timing.resolution);
    *pTiming = timing;
    return true;
}

bool ReadMpeg4GovSeconds(const BYTE* pBytes, size_t cbBytes, uint32_t* pSeconds) {
    CBitReader bits(pBytes, cbBytes);
    const uint32_t hours = bits.Read(5);
    const uint32_t minutes = bits.Read(6);
    bits.Skip(1);  // marker_bit
    const uint32_t seconds = bits.Read(6);
    // Five bits let hours reach 31, with no check here. A time code of 1:02:03 gives (1 * 60 + 2)
    // * 60 + 3 = 3723.
    if (bits.Failed() || minutes > 59 || seconds > 59) return false;
    *pSeconds = (hours * 60 + minutes) * 60 + seconds;
    return true;
}

bool ReadMpeg4VopHeader(const BYTE* pBytes, size_t cbBytes, const Mpeg4LayerTiming& timing,
                        Mpeg4VopHeader* pHeader) {
    if (timing.resolution == 0) return false;
    CBitReader bits(pBytes, cbBytes);
    Mpeg4VopHeader header;
    header.type = static_cast<Mpeg4VopType>(bits.Read(2));
    while (bits.Flag()) ++header.moduloSeconds;  // ends at the 0, or at the end of the bytes
    if (!bits.Flag()) return false;  // marker_bit
    header.increment = bits.Read(timing.incrementBits);
    if (!bits.Flag()) return false;  // marker_bit
    header.bCoded = bits.Flag();
    // The field can hold more than the resolution allows: with 25 ticks it is 5 bits wide, so 25
    // to 31 are refused here.
    if (bits.Failed() || header.increment >= timing.resolution) return false;
    *pHeader = header;
    return true;
}
