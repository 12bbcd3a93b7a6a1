// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal_cancel.h"

#include <pthread.h>
#include <unistd.h>

CSignalCancel::CSignalCancel() {
    sigemptyset(&m_set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&m_set, sig);
    pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    m_thread = std::thread(&CSignalCancel::Wait, this);
}

CSignalCancel::~CSignalCancel() {
    m_stopping = true;
    // A signal of the set, aimed at our thread, wakes its sigwait.
    pthread_kill(m_thread.native_handle(), SIGTERM);
    m_thread.join();
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

void CSignalCancel::OnSignal(std::function<void()> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
    if (m_caught && m_handler) m_handler();
}

void CSignalCancel::Wait() {
    for (;;) {
        int sig = 0;
        if (sigwait(&m_set, &sig) != 0) continue;
        if (m_stopping) return;
        int none = 0;
        if (!m_caught.compare_exchange_strong(none, sig)) {
            // Asked twice: stop now; the next job removes what this one leaves.
            ::_exit(128 + m_caught.load());
        }
        std::lock_guard lock(m_mutex);
        if (m_handler) m_handler();
    }
}
