// ToolError: the one kind of failure the tool reports to its user. Its message is
// the whole error line, without the program name. Thrown inside the tool only;
// never across a COM interface.
#pragma once

#include <stdexcept>
#include <string>

class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};
