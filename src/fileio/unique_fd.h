// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <unistd.h>

#include <utility>

// The owner of a raw file descriptor: closes it when it goes (errors of that close are
// ignored; Release it and close it yourself where a failed close matters).
class CUniqueFd {
public:
    explicit CUniqueFd(int fd = -1) noexcept : m_fd(fd) {}
    ~CUniqueFd() { Reset(); }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(other.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    int Get() const noexcept { return m_fd; }
    bool Valid() const noexcept { return m_fd >= 0; }
    // Hands the descriptor over; this owns none after.
    int Release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the held descriptor (if any) and takes fd.
    void Reset(int fd = -1) noexcept {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};
