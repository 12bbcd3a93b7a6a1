// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <minizip/zip.h>
#include <string>

#include "result.h"

// A zip archive written through minizip onto a file descriptor of our own. Writes are
// buffered here; the first failing system call's errno is kept, so a failure is told
// with its reason, and after it every later call fails too: minizip never writes a
// header from a position it could not learn.
class CZipOutput {
public:
    CZipOutput();
    ~CZipOutput();
    CZipOutput(const CZipOutput&) = delete;
    CZipOutput& operator=(const CZipOutput&) = delete;

    // Creates (or replaces) the archive at path; fails with path and errno.
    Result<void> Create(const std::string& path);
    zipFile Handle() const { return m_zf; }
    // With sync, the file is flushed to the disk before it is closed.
    void SetSyncOnClose(bool sync);
    // Writes the central directory and closes the file. Fails when the archive is not
    // whole on disk, with errno when the system gave one.
    Result<void> Close();
    // errno of the first failed call (0 when none failed): what a write through
    // Handle() that minizip reported as failed ran into.
    int Error() const;

    struct Stream;

private:
    std::unique_ptr<Stream> m_stream;
    zipFile m_zf = nullptr;
};
