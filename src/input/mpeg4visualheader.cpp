// The synthesised MPEG-4 Visual header, written field by field through CBitWriter.
#include "input/mpeg4visualheader.h"

#include "stream/mpegaudioheader.h"

namespace {

// Appends the low bits of value, most significant first, in pieces of up to 8 bits.
void PutField(CBitWriter& writer, DWORD value, UINT bits) {
    while (bits > 0) {
        const UINT piece = (bits - 1) % 8 + 1;
        bits -= piece;
        writer.PutBits(BYTE(value >> bits), piece);
    }
}

void PutStartCode(CBitWriter& writer, BYTE code) {
    PutField(writer, 0x000001, 24);
    PutField(writer, code, 8);
}

void PutVideoObjectLayer(CBitWriter& writer, DWORD frameRate, LONG width, LONG height) {
    PutField(writer, 0, 1);                  // random_accessible_vol
    PutField(writer, 1, 8);                  // video_object_type_indication: Simple Object
    PutField(writer, 1, 1);                  // is_object_layer_identifier
    PutField(writer, 2, 4);                  // video_object_layer_verid
    PutField(writer, 1, 3);                  // video_object_layer_priority
    PutField(writer, 1, 4);                  // aspect_ratio_info: square pixels
    PutField(writer, 0, 1);                  // vol_control_parameters
    PutField(writer, 0, 2);                  // video_object_layer_shape: rectangular
    PutField(writer, 1, 1);                  // marker_bit
    PutField(writer, frameRate & 0xFFFF, 16);  // vop_time_increment_resolution
    PutField(writer, 1, 1);                  // marker_bit
    PutField(writer, 0, 1);                  // fixed_vop_rate
    PutField(writer, 1, 1);                  // marker_bit
    PutField(writer, DWORD(width) & 0x1FFF, 13);   // video_object_layer_width
    PutField(writer, 1, 1);                  // marker_bit
    PutField(writer, DWORD(height) & 0x1FFF, 13);  // video_object_layer_height
    PutField(writer, 1, 1);                  // marker_bit
    PutField(writer, 0, 1);                  // interlaced
    PutField(writer, 1, 1);                  // obmc_disable
    PutField(writer, 0, 2);                  // sprite_enable
    PutField(writer, 0, 1);                  // not_8_bit
    PutField(writer, 0, 1);                  // quant_type
    PutField(writer, 0, 1);                  // quarter_sample
    PutField(writer, 1, 1);                  // complexity_estimation_disable
    PutField(writer, 0, 1);                  // resync_marker_disable
    PutField(writer, 0, 1);                  // data_partitioned
    PutField(writer, 0, 1);                  // newpred_enable
    PutField(writer, 0, 1);                  // reduced_resolution_vop_enable
    PutField(writer, 0, 1);                  // scalability
    PutField(writer, 0x3, 3);                // stuffing to the byte boundary: 0 1 1
}

}  // namespace

void WriteMpeg4VisualHeader(DWORD frameRate, LONG width, LONG height, BYTE* pOut) noexcept {
    CBitWriter writer;
    writer.Attach(pOut, MPEG4_VISUAL_HEADER_SIZE);
    PutStartCode(writer, 0xB0);  // visual_object_sequence_start_code
    PutField(writer, 0x03, 8);   // profile_and_level_indication: Simple Profile, Level 3
    PutStartCode(writer, 0xB5);  // visual_object_start_code
    PutField(writer, 0, 1);      // is_visual_object_identifier
    PutField(writer, 1, 4);      // visual_object_type: video
    PutField(writer, 0, 1);      // video_signal_type
    PutField(writer, 0x1, 2);    // stuffing to the byte boundary: 0 1
    PutStartCode(writer, 0x00);  // video_object_start_code, object 0
    PutStartCode(writer, 0x20);  // video_object_layer_start_code, layer 0
    PutVideoObjectLayer(writer, frameRate, width, height);
}
