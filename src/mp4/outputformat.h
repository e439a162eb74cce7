// Which file the MP4 writer makes, chosen by the output's extension as ffmpeg
// chooses its muxer: .m4a an audio-only iTunes file (libavformat's "ipod"
// muxer), .3gp a 3GPP file (the "3gp" muxer, the one that holds H.263 and AMR),
// everything else MP4 (the "mp4" muxer).
#pragma once

#include <string>

enum class OutputFormat { Mp4, M4a, ThreeGp };

// The format of an output path, by its extension (case ignored).
OutputFormat OutputFormatOf(const std::string& path);

// libavformat's name of the format's muxer.
const char* MuxerNameOf(OutputFormat format);

// The extension that names the format (".mp4", ".m4a", ".3gp"), for error lines.
const char* ExtensionOf(OutputFormat format);
