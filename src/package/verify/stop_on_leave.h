// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <thread>

// Tells a helper thread to stop and joins it when the scope is left, however it is left
// (a fault, a cancel, an exception), so no thread outlives the data it reads.
class CStopOnLeave {
public:
    CStopOnLeave(std::thread& thread, std::atomic<bool>& stop) : m_thread(thread), m_stop(stop) {}
    CStopOnLeave(const CStopOnLeave&) = delete;
    CStopOnLeave& operator=(const CStopOnLeave&) = delete;
    ~CStopOnLeave() {
        if (!m_thread.joinable()) return;
        m_stop = true;
        m_thread.join();
    }

private:
    std::thread& m_thread;
    std::atomic<bool>& m_stop;
};
