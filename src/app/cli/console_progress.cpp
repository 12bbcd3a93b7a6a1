// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_progress.h"

#include <cstdio>

#include "probe/media_findings.h"

namespace {

// Characters between the bar's brackets.
constexpr int kBarWidth = 30;

// Divides by 1024 until below 1024 or at TiB; plain bytes get no decimals, the larger units get
// one: 1536 gives "1.5 KiB".
std::string Bytes(double n) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    while (n >= 1024 && u < 4) n /= 1024, ++u;
    char text[32];
    std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", n, units[u]);
    return text;
}

// Keeps the fill count in the bar within 0..kBarWidth.
int Clamped(int pos) { return pos < 0 ? 0 : pos > 100 ? 100 : pos; }

}  // namespace

CConsoleProgress::CConsoleProgress(bool showProgress) : m_showProgress(showProgress) {}

// Clears a bar still drawn, so later output does not start after a half-drawn line.
CConsoleProgress::~CConsoleProgress() {
    std::lock_guard lock(m_mutex);
    ClearBar();
}

// The bar is cleared first so the message starts at the start of its line; it is redrawn under it
// only while the position is above 0.
void CConsoleProgress::Tell(const std::string& text) {
    std::lock_guard lock(m_mutex);
    ClearBar();
    // One line per message, whatever the text carries.
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (auto& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (m_pos > 0) DrawBar();
}

void CConsoleProgress::SetPos(int pos) {
    std::lock_guard lock(m_mutex);
    m_pos = Clamped(pos);
    m_detail.clear();
    if (m_pos == 0)
        ClearBar();
    else
        DrawBar();
}

// The rate is reckoned back from the time left: 300 MiB left with 10 s left gives "30.0 MiB/s". A
// negative secondsLeft shows bytes only; 0 seconds skips the rate, which avoids a division by
// zero.
void CConsoleProgress::JobProgressed(const JobProgress& progress) {
    std::lock_guard lock(m_mutex);
    std::string detail = " " + Bytes(static_cast<double>(progress.done)) + " / " +
                         Bytes(static_cast<double>(progress.total));
    if (progress.secondsLeft >= 0) {
        // The rate the time left was reckoned from.
        const double seconds = progress.secondsLeft;
        if (seconds > 0)
            detail += "  " + Bytes(static_cast<double>(progress.total - progress.done) / seconds) + "/s";
        detail += "  " + DurationText(seconds) + " left";
    }
    m_detail = detail;
    m_pos = Clamped(progress.percent);
    if (m_pos == 0)
        ClearBar();
    else
        DrawBar();
}

// Stores the result for Result() and drops the bar; a later SetPos or JobProgressed above 0 draws
// it again.
void CConsoleProgress::JobFinished(const JobResult& result) {
    std::lock_guard lock(m_mutex);
    m_result = result;
    m_pos = 0;
    ClearBar();
}

JobResult CConsoleProgress::Result() const {
    std::lock_guard lock(m_mutex);
    return m_result;
}

// "\r\033[K" moves to the line's start and erases it; it is written only when a bar was drawn, so
// plain output is left alone. Callers hold m_mutex.
void CConsoleProgress::ClearBar() {
    if (!m_barDrawn) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_barDrawn = false;
}

void CConsoleProgress::DrawBar() {
    if (!m_showProgress) return;
    // 50% gives 50 * 30 / 100 = 15 '#' and 15 spaces; without m_showProgress nothing is drawn and
    // m_barDrawn stays false.
    const int filled = m_pos * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    // Cleared to the line's end: the detail text can get shorter.
    std::fprintf(stderr, "\r[%s] %3d%%%s\033[K", bar.c_str(), m_pos, m_detail.c_str());
    std::fflush(stderr);
    m_barDrawn = true;
}
