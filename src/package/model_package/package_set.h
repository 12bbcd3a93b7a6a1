// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <minizip/zip.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/chunk_deflater.h"
#include "archive/zip_output.h"
#include "result.h"
#include "model_package/bounded_queue.h"
#include "zip_crypto.h"

// The update packages of several device models written side by side: each source is
// read and deflated once, and only the encryption differs per package. One thread per
// package writes; the caller's thread reads, compresses and encrypts for all of them at
// once.
class CPackageSet {
public:
    // The ten leading bytes of an entry's encryption header, per package.
    using HeaderBytes = std::function<std::array<unsigned char, 10>(std::size_t package, const std::string& name,
                                                                    std::uint32_t crc, std::uint64_t size)>;

    // paths: one archive per package (created or replaced). password: never empty.
    CPackageSet(std::vector<std::string> paths, std::string password, HeaderBytes headerBytes,
                const std::atomic<bool>* cancel);
    ~CPackageSet();
    CPackageSet(const CPackageSet&) = delete;
    CPackageSet& operator=(const CPackageSet&) = delete;

    // The calls below fail with a step of AddDeflatedEntry's: kEntryWriteStep with the
    // first write failure (its text, naming the package or the entry, as path and
    // message; errno), kEntryReadStep (errno), kEntryChangedStep or kEntryCancelledStep.

    // Creates the archives and starts the writers.
    Result<void> Open();
    // An entry whose name and bytes differ per package (entry i goes into package i).
    Result<void> AddBytes(const std::vector<std::string>& names, const std::vector<std::string>& bytes,
                          unsigned long dosTime);
    // An entry of one package alone, its bytes given as pieces in a row; they may go as
    // soon as this returns. crc receives their CRC-32.
    Result<void> AddBytesTo(std::size_t package, const std::string& name,
                            const std::vector<std::string_view>& pieces, unsigned long dosTime,
                            std::uint32_t* crc = nullptr);
    // One entry read from fd into every package. crc and size are what the source held
    // when it was digested: a source that reads otherwise now fails as changed.
    // onBytes is told of every block read.
    Result<void> AddSource(const std::string& name, int fd, std::uint32_t crc, std::uint64_t size,
                           unsigned long dosTime, const std::function<void(std::uint64_t)>& onBytes);
    // Ends every archive; fails when one could not be written whole.
    Result<void> Close();
    // The first write failure, naming the package or the entry (empty when none),
    // and the system's reason for it (errno, 0 when none is known).
    std::string Error() const;
    int ErrorNumber() const;
    const std::string& Path(std::size_t package) const { return m_writers[package]->path; }

private:
    struct Message {
        enum Kind { Begin, Data, End, Stop } kind = Stop;
        std::string name;
        unsigned long dosTime = 0;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        bool zip64 = false;
        std::shared_ptr<const std::vector<unsigned char>> data;
    };
    struct Writer {
        explicit Writer(std::string p) : path(std::move(p)), queue(4) {}
        std::string path;
        CZipOutput out;
        zipFile zf = nullptr;
        // Messages travel in parcels: thousands of small entries then cost a few hand-overs
        // between the threads, not one per message.
        CBoundedQueue<std::vector<Message>> queue;
        std::vector<Message> pending;  // the parcel being filled (caller's thread)
        std::size_t pendingBytes = 0;
        std::thread thread;
        std::unique_ptr<CZipCrypto> crypto;  // used by the caller's thread only
        std::string error;  // set by the writer thread before it raises m_failed
        int errorNumber = 0;
        std::string entry;  // the entry being written (writer thread)
    };

    Failure WriteFailure() const;
    void Run(Writer& w);
    bool Handle(Writer& w, Message& m);
    void Fail(Writer& w, std::string text);
    // Adds m to package i's parcel, which goes to its writer once it is full.
    void Queue(std::size_t i, Message m);
    void Flush(Writer& w);
    // Opens the entry in package i and queues its encrypted header.
    void Begin(std::size_t i, const std::string& name, unsigned long dosTime, std::uint32_t crc,
               std::uint64_t size);
    void End(std::size_t i, const std::string& name, std::uint32_t crc, std::uint64_t size);
    void Push(std::size_t i, Message::Kind kind, std::shared_ptr<const std::vector<unsigned char>> data);
    void StopWriters();

    std::vector<std::unique_ptr<Writer>> m_writers;
    // Kept from entry to entry: thousands of small files need no new buffers each.
    CChunkDeflater m_deflater;
    std::vector<unsigned char> m_in;
    std::vector<unsigned char> m_packed;
    std::string m_password;
    HeaderBytes m_headerBytes;
    const std::atomic<bool>* m_cancel;
    std::atomic<bool> m_failed{false};
    bool m_running = false;
};
