// CProgressBar: one line on standard error, redrawn in place, showing a position
// over a duration. Draws nothing when disabled.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"

class CProgressBar {
public:
    // Draws to out when bEnabled.
    CProgressBar(FILE* out, bool bEnabled) : m_out(out), m_bEnabled(bEnabled) {}
    // Redraws with tPosition of tDuration (100 ns units); a duration of 0 or less
    // shows the position alone.
    void Update(REFERENCE_TIME tPosition, REFERENCE_TIME tDuration);
    // Ends the line once something was drawn.
    void Finish();

    // True when standard error is a terminal.
    static bool StderrIsTerminal();

private:
    FILE* m_out;
    bool m_bEnabled;
    bool m_bDrawn = false;
};

// The line Update draws, without the carriage return: e.g.
// "[##########----------]  50%  0:01 / 0:02".
std::string ProgressLine(REFERENCE_TIME tPosition, REFERENCE_TIME tDuration);
