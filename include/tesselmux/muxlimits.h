// The multiplexer's limits that a graph builder plans with.
#pragma once

// The filter makes at most this many input pins ("Input1" .. "Input32"), so it
// takes at most this many streams.
inline constexpr int MUX_MAX_INPUT_PINS = 32;
