// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

// Turns SIGINT, SIGTERM and SIGHUP into a cancel request: the signals are blocked in
// every thread and taken by one thread of ours with sigwait, which then calls the
// handler like any other code (no work inside a signal handler). A second signal ends
// the process at once. Make it before any other thread starts, so they inherit the mask.
class CSignalCancel {
public:
    CSignalCancel();
    ~CSignalCancel();
    CSignalCancel(const CSignalCancel&) = delete;
    CSignalCancel& operator=(const CSignalCancel&) = delete;

    // Called on the signal thread for the first signal (and at once if one came already).
    void OnSignal(std::function<void()> handler);
    // The first signal taken, 0 when none.
    int Caught() const { return m_caught.load(); }

private:
    void Wait();

    sigset_t m_set{};
    sigset_t m_previous{};
    std::atomic<int> m_caught{0};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::function<void()> m_handler;
    std::thread m_thread;
};
