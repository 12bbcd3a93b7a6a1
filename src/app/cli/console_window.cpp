/*
 * Shows the command line's messages and progress on standard error as a window layer, where file
 * dialogs are not offered. ShowMessage writes each message as one line, clearing the bar before it
 * and redrawing it after, and counts the messages for MessageCount. SetProgressPos and
 * ReportProgress clamp the position to 0..100 and draw the bar, or clear it at 0. ReportProgress
 * reckons the rate itself from the time since its first call. One mutex guards every field, and
 * ClearBar and DrawBar run only with it held.
 */
#include "console_window.h"

#include <cstdio>

#include "probe/media_findings.h"

namespace {
constexpr int kBarWidth = 30;
}

CConsoleWindow::CConsoleWindow(bool showProgress) : m_showProgress(showProgress) {}

CConsoleWindow::~CConsoleWindow() {
    std::lock_guard lock(m_mutex);
    ClearBar();
}

void CConsoleWindow::ShowMessage(const std::string& text) {
    std::lock_guard lock(m_mutex);
    ClearBar();
    // One line per message, whatever the text carries.
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (auto& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    ++m_messages;
    if (m_pos > 0) DrawBar();
}

// Returns an empty list, whatever the filter.
std::vector<std::string> CConsoleWindow::ChooseFiles(const std::string&) { return {}; }

void CConsoleWindow::SetProgressPos(int pos) {
    std::lock_guard lock(m_mutex);
    m_pos = pos < 0 ? 0 : pos > 100 ? 100 : pos;
    m_detail.clear();
    if (m_pos == 0)
        ClearBar();
    else
        DrawBar();
}

namespace {

std::string Bytes(double n) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    while (n >= 1024 && u < 4) n /= 1024, ++u;
    char text[32];
    std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", n, units[u]);
    return text;
}

}  // namespace

// The start time is taken on the first call; the rate is bytes done over elapsed time: 100 MiB in
// 4 s gives 25.0 MiB/s, and the remaining bytes over that rate give the time left.
void CConsoleWindow::ReportProgress(const JobProgress& progress) {
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!m_started) m_start = now, m_started = true;
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    std::string detail = " " + Bytes(static_cast<double>(progress.done)) + " / " +
                         Bytes(static_cast<double>(progress.total));
    // The rate waits for half a second and some bytes done, which also keeps the division from
    // having a zero divisor.
    if (elapsed > 0.5 && progress.done > 0) {
        const double rate = static_cast<double>(progress.done) / elapsed;
        detail += "  " + Bytes(rate) + "/s";
        // The time left is shown only while bytes remain.
        if (progress.total > progress.done)
            detail += "  " + DurationText(static_cast<double>(progress.total - progress.done) / rate) + " left";
    }
    m_detail = detail;
    m_pos = progress.percent < 0 ? 0 : progress.percent > 100 ? 100 : progress.percent;
    if (m_pos == 0)
        ClearBar();
    else
        DrawBar();
}

// Read under the same lock that ShowMessage holds while counting.
int CConsoleWindow::MessageCount() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

void CConsoleWindow::ClearBar() {
    if (!m_barDrawn) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_barDrawn = false;
}

void CConsoleWindow::DrawBar() {
    if (!m_showProgress) return;
    // 50% fills 15 of the 30 places; nothing is drawn when progress was not asked for.
    const int filled = m_pos * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    // Cleared to the line's end: the detail text can get shorter.
    std::fprintf(stderr, "\r[%s] %3d%%%s\033[K", bar.c_str(), m_pos, m_detail.c_str());
    std::fflush(stderr);
    m_barDrawn = true;
}
