// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_error.h"
#include "result.h"

// A file descriptor that closes itself. Open() reports failure through its result
// (the path and errno, which is left set too); the reading and writing operations
// throw CFileException.
class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        modeCreate = 0x1000,  // create, or truncate an existing file
    };

    CFile() = default;
    // Opens or throws CFileException.
    CFile(const std::string& path, unsigned flags);
    ~CFile();

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;

    Result<void> Open(const std::string& path, unsigned flags);
    // Takes ownership of a descriptor opened elsewhere (closing any held one).
    void Attach(int fd, const std::string& path) noexcept;
    bool IsOpen() const noexcept { return m_fd >= 0; }
    const std::string& GetFilePath() const noexcept { return m_path; }
    int Handle() const noexcept { return m_fd; }

    // Reads up to count bytes; returns the number read, 0 at end of file.
    std::size_t Read(void* buffer, std::size_t count);
    // Writes exactly count bytes.
    void Write(const void* buffer, std::size_t count);
    std::uint64_t GetLength() const;
    // Closes and reports a failed close (data not written) as an exception.
    void Close();

private:
    void Abort() noexcept;

    int m_fd = -1;
    std::string m_path;
};
