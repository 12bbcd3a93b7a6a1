#include "console_window.h"

#include <cstdio>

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

std::vector<std::string> CConsoleWindow::ChooseFiles(const std::string&) { return {}; }

void CConsoleWindow::SetProgressPos(int pos) {
    std::lock_guard lock(m_mutex);
    m_pos = pos < 0 ? 0 : pos > 100 ? 100 : pos;
    if (m_pos == 0)
        ClearBar();
    else
        DrawBar();
}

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
    const int filled = m_pos * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), m_pos);
    std::fflush(stderr);
    m_barDrawn = true;
}
