#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "dialog/window_layer.h"

// The window layer of the command line: messages go to standard error one line
// each; progress is drawn as a bar on standard error when asked to (a terminal).
class CConsoleWindow : public IWindowLayer {
public:
    explicit CConsoleWindow(bool showProgress);
    ~CConsoleWindow() override;

    void ShowMessage(const std::string& text) override;
    // No dialogs on the command line: files come from the arguments.
    std::vector<std::string> ChooseFiles(const std::string& filter) override;
    void SetProgressPos(int pos) override;
    // The bar with the bytes done, the rate and the time left.
    void ReportProgress(const JobProgress& progress) override;

    // Messages shown so far (the command tells refusals apart by them).
    int MessageCount() const;

private:
    void ClearBar();
    void DrawBar();

    mutable std::mutex m_mutex;
    bool m_showProgress;
    int m_pos = 0;
    std::string m_detail;  // bytes, rate and time left, after the percentage
    std::chrono::steady_clock::time_point m_start{};
    bool m_started = false;
    bool m_barDrawn = false;
    int m_messages = 0;
};
