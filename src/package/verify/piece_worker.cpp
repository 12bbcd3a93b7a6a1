// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/piece_worker.h"

#include <system_error>
#include <utility>

// A single worker thread that runs handed-over tasks one at a time. Start first waits for the
// previous task, starts the thread on first use, then stores the task and sets m_busy under the
// mutex. Run wakes on m_busy or m_quit, runs the task with the lock released, stores any exception
// in m_failure and clears m_busy. Wait blocks until m_busy is false and passes on the stored
// exception. The destructor waits the same way, sets m_quit and joins.
CPieceWorker::~CPieceWorker() {
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_busy; });
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CPieceWorker::Start(std::function<void()> task) {
    Wait();
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread(&CPieceWorker::Run, this);
        } catch (const std::system_error&) {
            // Here the task runs before Start returns, so anything it throws reaches Start's
            // caller directly instead of a later Wait.
            task();  // no second thread: the same work on this one
            return;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_task = std::move(task);
        m_busy = true;
    }
    m_changed.notify_all();
}

void CPieceWorker::Wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    // std::exchange clears the stored exception, so each failure is passed on by one Wait only.
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void CPieceWorker::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_quit; });
        if (m_quit) return;
        std::function<void()> task = std::move(m_task);
        lock.unlock();
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_failure = failure;
        m_busy = false;
        m_changed.notify_all();
    }
}
