// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A thread that runs one task at a time for the thread that owns it: the owner hands
// over the decoding of one piece and reads the next meanwhile. One thread for many
// pieces, where starting a thread per piece costs more than small pieces take.
class CPieceWorker {
public:
    CPieceWorker() = default;
    CPieceWorker(const CPieceWorker&) = delete;
    CPieceWorker& operator=(const CPieceWorker&) = delete;
    // Lets the last task finish (what it threw is dropped), then ends the thread.
    ~CPieceWorker();

    // Runs task on the worker once the one before has finished; on the calling thread
    // when no thread can be started.
    void Start(std::function<void()> task);
    // Waits for the task handed over last; passes on what it threw.
    void Wait();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_task;
    bool m_busy = false;
    bool m_quit = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
