// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <zlib.h>

#include "file.h"
#include "verify/stored_blocks.h"

// Raised when the bundle file cannot be read (an I/O error, not a fault in its bytes).
class CBundleReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when the caller's cancel flag is set.
class CVerifyCancelled : public std::exception {};

// Read-only access to the bundle file by offset. Counts the bytes it reads, for the
// progress report, and checks the cancel flag on every read. Several threads may
// read at once (pread).
class CBundleFile {
public:
    using Progress = std::function<void(std::uint64_t bytesRead)>;

    // False with reason set when the file cannot be opened or is not a regular file.
    bool Open(const std::string& path, std::string& reason);
    std::uint64_t Size() const { return m_size; }
    void SetCancel(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    // Reads up to count bytes at offset; fewer only at the end of the file.
    // Throws CBundleReadError, or CVerifyCancelled.
    // counted false: not told to the progress (bytes read a second time).
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count, bool counted = true);
    // Passes over count bytes without reading them: told to the progress as a read
    // is, and the cancel flag checked. Throws CVerifyCancelled.
    void Pass(std::size_t count, bool counted = true);

private:
    CFile m_file;
    std::string m_path;
    std::uint64_t m_size = 0;
    const std::atomic<bool>* m_cancel = nullptr;
    Progress m_progress;
};

// The data of one bundle entry, read front to back: stored bytes as they are, or
// inflated (method 8). Restart() goes back to its start. Skip passes over the deflate
// stream's long stored blocks without reading their data, and Read reads their data
// straight into the caller's buffer; what Read gives, Position and every fault are the
// same as when everything is inflated.
class CEntryReader {
public:
    CEntryReader(CBundleFile& file, std::uint64_t dataOffset, std::uint64_t storedSize, std::uint16_t method);
    ~CEntryReader();
    CEntryReader(const CEntryReader&) = delete;
    CEntryReader& operator=(const CEntryReader&) = delete;

    void Restart();
    // Up to count bytes; 0 at the end of the data or after a fault.
    std::size_t Read(unsigned char* out, std::size_t count);
    // Reads exactly count bytes; false when the data ends first.
    bool ReadExact(unsigned char* out, std::size_t count);
    // Reads count bytes unless the data ends first; how many it got.
    std::size_t Fill(unsigned char* out, std::size_t count);
    // Passes over count bytes; false when the data ends first.
    bool Skip(std::uint64_t count);
    // Whether what it reads is told to the progress (it is unless set otherwise).
    void SetCounted(bool counted) { m_counted = counted; }
    // Bytes of data given out since the start.
    std::uint64_t Position() const { return m_position; }

    // Set when the stored bytes are not a whole deflate stream (or the file ends).
    bool Failed() const { return !m_fault.empty(); }
    const std::string& FaultText() const { return m_fault; }

private:
    friend struct CEntryReaderPlain;

    std::size_t ReadStored(unsigned char* out, std::size_t count);
    std::size_t Inflate(unsigned char* out, std::size_t count, int flush);
    bool LoadInput(std::uint64_t at, std::size_t most);
    bool PassStored(std::uint64_t& count, unsigned char* out);
    bool CopyInput(std::uint64_t at, unsigned char* out, std::size_t count);
    bool StartPassing();
    bool NextStoredBlock();
    bool PassChunk();
    const unsigned char* InputAt(std::uint64_t at, std::size_t count);
    void Resume();

    CBundleFile& m_file;
    std::uint64_t m_dataOffset;
    std::uint64_t m_storedSize;
    std::uint16_t m_method;
    std::uint64_t m_storedRead = 0;
    std::uint64_t m_position = 0;
    std::unique_ptr<unsigned char[]> m_in;
    // The input bytes m_in holds (offsets in the stored data).
    std::uint64_t m_bufferFrom = 0;
    std::uint64_t m_loadedTo = 0;
    // Passing over stored blocks: zlib waits where it stopped until Resume.
    bool m_passing = false;
    std::uint64_t m_inPos = 0;      // the next input byte
    std::uint32_t m_blockLeft = 0;  // data left in the current stored block
    bool m_blockFinal = false;
    std::size_t m_lastBlock = 0;
    CPassedRanges m_passed;
    std::unique_ptr<unsigned char[]> m_window;
    z_stream m_stream{};
    bool m_inflating = false;
    bool m_ended = false;
    bool m_counted = true;
    // Everything inflated by zlib, nothing passed over (what the other ways are checked against).
    bool m_plain = false;
    std::string m_fault;
};
