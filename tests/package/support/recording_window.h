// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// A front end's screen for tests: records every message and progress position, and
// answers file dialogs from a script (an empty answer when the script runs out).
class CRecordingWindow {
public:
    virtual ~CRecordingWindow() = default;
    // Each method takes m_mutex, so the recorder can be called from several threads at once. This
    // one is virtual, so a test can replace what a message does.
    virtual void ShowMessage(const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(text);
    }
    // The filter is recorded even when no answer is scripted. Answers are handed out one per call,
    // in the order ScriptChoice queued them.
    std::vector<std::string> ChooseFiles(const std::string& filter) {
        std::lock_guard lock(m_mutex);
        m_filters.push_back(filter);
        if (m_choices.empty()) return {};
        auto answer = m_choices.front();
        m_choices.pop_front();
        return answer;
    }
    void SetProgressPos(int pos) {
        std::lock_guard lock(m_mutex);
        m_progress.push_back(pos);
    }

    // Answers must be queued before the code under test opens its dialogs. Clear leaves the queued
    // answers in place.
    void ScriptChoice(std::vector<std::string> paths) {
        std::lock_guard lock(m_mutex);
        m_choices.push_back(std::move(paths));
    }
    // The readers return copies taken under the lock, so a caller can look at them while other
    // threads keep recording.
    std::vector<std::string> Messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    std::vector<int> Progress() const {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    std::vector<std::string> Filters() const {
        std::lock_guard lock(m_mutex);
        return m_filters;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_messages.clear();
        m_progress.clear();
        m_filters.clear();
    }

private:
    // It is mutable so the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::vector<int> m_progress;
    std::vector<std::string> m_filters;
    std::deque<std::vector<std::string>> m_choices;
};
