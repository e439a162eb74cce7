// The layout of one track table entry, for its writer (TrackInfo::Write) and its
// readers: an 18-byte head of little-endian fields, then the configuration bytes.
// The block is a count byte followed by the entries.
#pragma once

#include <cstddef>

inline constexpr size_t MUX_ENTRY_STREAM_ID = 0;    // 1 byte: the stream id
inline constexpr size_t MUX_ENTRY_STREAM_TYPE = 1;  // 1 byte: the stream type's low 8 bits
inline constexpr size_t MUX_ENTRY_RATE = 2;         // 4 bytes
inline constexpr size_t MUX_ENTRY_WIDTH = 6;        // 4 bytes
inline constexpr size_t MUX_ENTRY_HEIGHT = 10;      // 4 bytes
inline constexpr size_t MUX_ENTRY_CONFIG_SIZE = 14;  // 4 bytes: the configuration's length
inline constexpr size_t MUX_ENTRY_HEAD_SIZE = 18;   // the configuration follows
