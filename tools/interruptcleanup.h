// Removing the output's temporary file when the tool is interrupted (SIGINT,
// SIGTERM, SIGHUP): the handler deletes the one file registered, then the signal
// ends the process as it would have without the handler.
#pragma once

#include <string>

// Registers path (the latest call wins) and installs the handlers.
void RemoveOnInterrupt(const std::string& path);
// Forgets the registered path (the file was renamed or removed).
void ForgetOnInterrupt();
