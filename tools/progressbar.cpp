// The progress line on standard error.
#include "tools/progressbar.h"

#include <algorithm>

#include "tools/platform/console.h"

namespace {

// Builds the progress line as text in ProgressLine and redraws it in place from Update, which
// notes in m_bDrawn that a line is open for Finish to end.
const int kBarWidth = 30;

std::string Clock(REFERENCE_TIME t) {
    // Negative times count as 0; 750000000 units are 75 seconds, shown as 1:15.
    const long long seconds = std::max<long long>(t, 0) / 10000000;
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

std::string ProgressLine(REFERENCE_TIME tPosition, REFERENCE_TIME tDuration) {
    if (tDuration <= 0) return "multiplexing " + Clock(tPosition);
    const double fraction = std::min(1.0, std::max(0.0, double(tPosition) / double(tDuration)));
    // Rounds to the nearest cell: a quarter gives 7.5, so 8 filled. The clamp above keeps
    // kBarWidth - filled from going negative.
    const int filled = static_cast<int>(fraction * kBarWidth + 0.5);
    char percent[8];
    std::snprintf(percent, sizeof(percent), "%3d%%", static_cast<int>(fraction * 100 + 0.5));
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " + percent + "  " +
           Clock(tPosition) + " / " + Clock(tDuration);
}

void CProgressBar::Update(REFERENCE_TIME tPosition, REFERENCE_TIME tDuration) {
    if (!m_bEnabled) return;
    // The escape sequence erases what a longer previous line left behind.
    std::fprintf(m_out, "\r%s\x1b[K", ProgressLine(tPosition, tDuration).c_str());
    std::fflush(m_out);
    m_bDrawn = true;
}

void CProgressBar::Finish() {
    if (!m_bDrawn) return;
    std::fputc('\n', m_out);
    std::fflush(m_out);
    m_bDrawn = false;
}

// Without the leading :: the member would call itself.
bool CProgressBar::StderrIsTerminal() { return ::StderrIsTerminal(); }
