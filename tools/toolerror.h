// ToolError: a failure of the tool's own steps (its options, building and running
// the graph). Its message is the whole error line, without the program name. The
// libraries' MediaError reaches the user the same way (main prints either).
#pragma once

#include <stdexcept>
#include <string>

class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};
