// The tool's checks of the output (-o) before any work: the path the MP4 is
// written to (a symbolic link's target, so that the link stays and its target
// gets the file), refusing standard output, pipes and devices (the MP4 writer
// seeks back to finish the file) and an output that is one of the inputs.
#pragma once

#include <string>
#include <vector>

// The path to write for output; throws ToolError with the error line when output
// is "-", names something other than a regular file or a directory, or names
// the same file as one of inputs (through links too).
std::string OutputPathToWrite(const std::string& output, const std::vector<std::string>& inputs);
