// SPDX-License-Identifier: GPL-3.0-or-later
#include "model_package/package_set.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "crc32.h"
#include "archive/chunk_deflater.h"
#include "archive/deflated_entry.h"
#include "texts/archive_texts.h"
#include "texts/texts.h"
#include "read_fully.h"

// Each path gets its own Writer, whose queue holds at most four parcels; no archive is created and
// no thread starts until Open.
CPackageSet::CPackageSet(std::vector<std::string> paths, std::string password, HeaderBytes headerBytes,
                         const std::atomic<bool>* cancel)
    : m_password(std::move(password)), m_headerBytes(std::move(headerBytes)), m_cancel(cancel) {
    for (auto& path : paths) m_writers.push_back(std::make_unique<Writer>(std::move(path)));
}

// Destroying a std::thread that is still joinable terminates the program, so the writers are
// stopped and joined here before the Writer objects go away.
CPackageSet::~CPackageSet() {
    StopWriters();
}

// Every archive is created before any thread starts. On the first failure the path and errno are
// kept on that writer, m_failed is raised and no thread runs, so m_running stays false and
// StopWriters has nothing to do.
Result<void> CPackageSet::Open() {
    for (auto& w : m_writers) {
        if (auto created = w->out.Create(w->path); !created) {
            w->error = FormatText(kZipOpenArchiveFormat, w->path);
            w->errorNumber = created.error().errorNumber;
            m_failed = true;
            return WriteFailure();
        }
    }
    for (auto& w : m_writers) w->zf = w->out.Handle();
    // Run gets its Writer by reference; the unique_ptr keeps that address fixed for as long as the
    // thread runs.
    for (auto& w : m_writers) w->thread = std::thread(&CPackageSet::Run, this, std::ref(*w));
    m_running = true;
    return {};
}

// Each writer first gets its unfinished parcel, then a parcel whose one message is Stop. The queue
// is first-in first-out, so Stop always arrives after every earlier message, and Run drains all of
// them before it returns.
void CPackageSet::StopWriters() {
    if (!m_running) return;
    for (auto& w : m_writers) {
        Flush(*w);
        w->queue.Push(std::vector<Message>(1));  // a default message is Stop
    }
    // The joins come only after every Stop is queued, so the writers finish their backlogs in
    // parallel rather than one after another.
    for (auto& w : m_writers) w->thread.join();
    m_running = false;
}

// A parcel is handed over once its data reach one chunk or it holds 256 messages. For example,
// small entries queue four messages each (Begin, header Data, body Data, End), so the 64th such
// entry fills a parcel.
void CPackageSet::Queue(std::size_t i, Message m) {
    Writer& w = *m_writers[i];
    if (m.data) w.pendingBytes += m.data->size();
    w.pending.push_back(std::move(m));
    if (w.pendingBytes >= CChunkDeflater::kChunkSize || w.pending.size() >= 256) Flush(w);
}

// Push blocks while the writer already holds four parcels, which holds the reading thread to the
// writing speed. A moved-from vector is valid but unspecified, so it is cleared before it is
// reused.
void CPackageSet::Flush(Writer& w) {
    if (w.pending.empty()) return;
    w.queue.Push(std::move(w.pending));
    w.pending.clear();
    w.pendingBytes = 0;
}

// Only a writer's first text and error number are kept; later failures only keep m_failed raised,
// which the caller's thread checks before and during each entry.
void CPackageSet::Fail(Writer& w, std::string text) {
    if (w.error.empty()) {
        w.error = std::move(text);
        w.errorNumber = w.out.Error();
    }
    m_failed = true;
}

void CPackageSet::Run(Writer& w) {
    for (;;) {
        for (Message& m : w.queue.Pop()) {
            if (m.kind == Message::Stop) return;
            // After a failure the rest is drained: the job removes the package anyway.
            if (m.kind == Message::Begin) w.entry = m.name;
            // Only a failed Data write returns false here; Begin and End report their own failures
            // through Fail, which keeps the first text anyway.
            if (w.error.empty() && !Handle(w, m)) Fail(w, FormatText(kZipWriteBlockFormat, w.entry));
        }
    }
}

// The caller's thread has already deflated and encrypted the bytes, so the writer only copies them
// into the open entry. In raw mode minizip cannot work out the size or the CRC itself, so End
// passes the values the caller digested.
bool CPackageSet::Handle(Writer& w, Message& m) {
    switch (m.kind) {
        case Message::Begin: {
            zip_fileinfo info{};
            info.dosDate = m.dosTime;
            // Raw mode: the data arrive deflated; bit 0 of the flags marks them encrypted.
            if (zipOpenNewFileInZip4_64(w.zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                        1, m.zip64 ? 1 : 0) != ZIP_OK) {
                Fail(w, FormatText(kZipOpenEntryFormat, m.name));
            }
            // Returning true keeps Run from replacing the open-entry text with a generic
            // write-block one.
            return true;
        }
        case Message::Data:
            // An empty block counts as written without a call into minizip.
            return m.data->empty() ||
                   zipWriteInFileInZip(w.zf, m.data->data(), static_cast<unsigned>(m.data->size())) == ZIP_OK;
        case Message::End:
            if (zipCloseFileInZipRaw64(w.zf, m.size, m.crc) != ZIP_OK) Fail(w, FormatText(kZipCloseEntryFormat, m.name));
            return true;
        case Message::Stop:
            break;
    }
    return true;
}

void CPackageSet::Push(std::size_t i, Message::Kind kind, std::shared_ptr<const std::vector<unsigned char>> data) {
    Message m;
    m.kind = kind;
    m.data = std::move(data);
    Queue(i, std::move(m));
}

// A new cipher is made for each entry because its state has to start from the password at every
// entry. The header goes through that same cipher before any body bytes, so Begin has to come
// before every Data push of the entry.
void CPackageSet::Begin(std::size_t i, const std::string& name, unsigned long dosTime, std::uint32_t crc,
                        std::uint64_t size) {
    Writer& w = *m_writers[i];
    Message m;
    m.kind = Message::Begin;
    m.name = name;
    m.dosTime = dosTime;
    m.zip64 = EntryNeedsZip64(size, true);
    Queue(i, std::move(m));

    // The encryption header: ten bytes from the caller's source, then the CRC's top
    // two bytes, which a reader checks the password against.
    w.crypto = std::make_unique<CZipCrypto>(m_password.c_str());
    // Ten bytes from the source plus two CRC bytes make a twelve-byte header. For a CRC of
    // 0x1234ABCD, the bytes 0x34 and then 0x12 are appended.
    const auto head = m_headerBytes(i, name, crc, size);
    auto header = std::make_shared<std::vector<unsigned char>>(head.begin(), head.end());
    header->push_back(static_cast<unsigned char>(crc >> 16));
    header->push_back(static_cast<unsigned char>(crc >> 24));
    w.crypto->Encrypt(header->data(), header->size());
    Push(i, Message::Data, std::move(header));
}

void CPackageSet::End(std::size_t i, const std::string& name, std::uint32_t crc, std::uint64_t size) {
    Message m;
    m.kind = Message::End;
    m.name = name;
    m.crc = crc;
    m.size = size;
    Queue(i, std::move(m));
}

// names and bytes need one item per writer. The loop stops at the first package that fails, and
// packages before it already hold their entry.
Result<void> CPackageSet::AddBytes(const std::vector<std::string>& names, const std::vector<std::string>& bytes,
                                   unsigned long dosTime) {
    for (std::size_t i = 0; i < m_writers.size(); ++i)
        if (auto added = AddBytesTo(i, names[i], {bytes[i]}, dosTime); !added) return added;
    return {};
}

// The CRC and the size cover the pieces as if they were joined end to end, and all of them are
// deflated in one finishing call. Only the compressed copy is queued, which is why the pieces may
// be dropped once this returns.
Result<void> CPackageSet::AddBytesTo(std::size_t package, const std::string& name,
                                     const std::vector<std::string_view>& pieces, unsigned long dosTime,
                                     std::uint32_t* crcOut) {
    if (m_failed) return WriteFailure();
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    for (const std::string_view piece : pieces) {
        crc = Crc32(crc, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
        size += piece.size();
    }
    if (crcOut) *crcOut = crc;
    auto out = std::make_shared<std::vector<unsigned char>>();
    // The deflater is shared across entries, so it has to start fresh for each one.
    m_deflater.Reset();
    if (!m_deflater.Compress(pieces, true, *out)) return WriteFailure();
    // The queue holds it until it is written: no room beyond its bytes.
    out->shrink_to_fit();
    // Begin creates the entry's cipher and encrypts the header, so it has to run before the body
    // is encrypted.
    Begin(package, name, dosTime, crc, size);
    m_writers[package]->crypto->Encrypt(out->data(), out->size());
    Push(package, Message::Data, std::move(out));
    End(package, name, crc, size);
    return {};
}

// The source is read and deflated once; each package gets its own encrypted copy of every block.
// Begin runs for every package first, so each cipher has passed over its header. For a source
// exactly one chunk long, the first read fills the buffer and a second read returns 0, which
// finishes the deflate stream with an empty last block.
Result<void> CPackageSet::AddSource(const std::string& name, int fd, std::uint32_t crc, std::uint64_t size,
                                    unsigned long dosTime, const std::function<void(std::uint64_t)>& onBytes) {
    if (m_failed) return WriteFailure();
    for (std::size_t i = 0; i < m_writers.size(); ++i) Begin(i, name, dosTime, crc, size);

    CChunkDeflater& deflater = m_deflater;
    deflater.Reset();
    std::vector<unsigned char>& in = m_in;
    if (in.size() != CChunkDeflater::kChunkSize) in.resize(CChunkDeflater::kChunkSize);
    std::vector<unsigned char>& packed = m_packed;
    std::vector<CZipCrypto*> ciphers;
    for (auto& w : m_writers) ciphers.push_back(w->crypto.get());
    std::uint32_t readCrc = 0;
    std::uint64_t readSize = 0;
    for (bool last = false; !last;) {
        // Cancellation and writer failures are looked at once per chunk.
        if (m_cancel && m_cancel->load()) return Failure{kEntryCancelledStep, {}, {}, ECANCELED};
        if (m_failed) return WriteFailure();
        // A short chunk is the file's end.
        const auto got = ReadFully(fd, in.data(), in.size());
        if (!got) return Failure{kEntryReadStep, {}, {}, got.error().errorNumber};
        const std::size_t n = *got;
        last = n < in.size();
        readCrc = Crc32(readCrc, in.data(), n);
        readSize += n;
        // More bytes than were digested: the file has grown, no need to read on.
        if (readSize > size) return Failure{kEntryChangedStep, {}, {}, 0};
        packed.clear();
        if (!deflater.Compress(in.data(), n, last, packed)) return WriteFailure();
        // Each package needs its own buffer because each cipher's state differs. The shared_ptr
        // hands each buffer to its writer thread.
        std::vector<std::shared_ptr<std::vector<unsigned char>>> outs;
        std::vector<unsigned char*> targets;
        for (std::size_t i = 0; i < m_writers.size(); ++i) {
            outs.push_back(std::make_shared<std::vector<unsigned char>>(packed.size()));
            targets.push_back(outs.back()->data());
        }
        CZipCrypto::EncryptEach(ciphers.data(), targets.data(), ciphers.size(), packed.data(), packed.size());
        for (std::size_t i = 0; i < m_writers.size(); ++i) Push(i, Message::Data, std::move(outs[i]));
        // onBytes counts bytes read from the source, not compressed ones, and a last read of zero
        // bytes is not reported.
        if (onBytes && n) onBytes(n);
    }
    // The encryption header already carries the digested CRC: the bytes must match it.
    if (readCrc != crc || readSize != size) return Failure{kEntryChangedStep, {}, {}, 0};
    for (std::size_t i = 0; i < m_writers.size(); ++i) End(i, name, crc, size);
    // A writer may have failed while the last blocks were still queued.
    if (m_failed) return WriteFailure();
    return {};
}

// StopWriters runs first, so every queued message is written before any archive closes. A writer
// whose handle was never set (Open stopped early) is skipped. A close failure is recorded only if
// the writer had none before, and m_failed then matches the result.
Result<void> CPackageSet::Close() {
    StopWriters();
    bool whole = !m_failed;
    for (auto& w : m_writers) {
        if (!w->zf) continue;
        if (auto closed = w->out.Close(); !closed) {
            if (w->error.empty()) {
                w->error = FormatText(kZipCloseArchiveFormat, w->path);
                w->errorNumber = closed.error().errorNumber;
            }
            whole = false;
        }
        w->zf = nullptr;
    }
    m_failed = !whole;
    if (!whole) return WriteFailure();
    return {};
}

Failure CPackageSet::WriteFailure() const { return Failure{kEntryWriteStep, Error(), Error(), ErrorNumber()}; }

// Writers are searched in package order, so the failure reported belongs to the lowest-numbered
// failed package, not to the earliest one in time.
std::string CPackageSet::Error() const {
    for (const auto& w : m_writers)
        if (!w->error.empty()) return w->error;
    return {};
}

int CPackageSet::ErrorNumber() const {
    for (const auto& w : m_writers)
        if (!w->error.empty()) return w->errorNumber;
    return 0;
}
