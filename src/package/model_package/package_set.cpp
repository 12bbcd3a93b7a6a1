#include "model_package/package_set.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "archive/chunk_deflater.h"
#include "archive/zip_messages.h"

CPackageSet::CPackageSet(std::vector<std::string> paths, std::string password, HeaderBytes headerBytes,
                         const std::atomic<bool>* cancel)
    : m_password(std::move(password)), m_headerBytes(std::move(headerBytes)), m_cancel(cancel) {
    for (auto& path : paths) m_writers.push_back(std::make_unique<Writer>(std::move(path)));
}

CPackageSet::~CPackageSet() {
    StopWriters();
    for (auto& w : m_writers)
        if (w->zf) zipClose(w->zf, nullptr);
}

bool CPackageSet::Open() {
    for (auto& w : m_writers) {
        w->zf = zipOpen64(w->path.c_str(), APPEND_STATUS_CREATE);
        if (!w->zf) {
            w->error = zipmsg::Format(zipmsg::kOpenArchive, w->path);
            m_failed = true;
            return false;
        }
    }
    for (auto& w : m_writers) w->thread = std::thread(&CPackageSet::Run, this, std::ref(*w));
    m_running = true;
    return true;
}

void CPackageSet::StopWriters() {
    if (!m_running) return;
    Message stop;
    stop.kind = Message::Stop;
    Broadcast(stop);
    for (auto& w : m_writers) w->thread.join();
    m_running = false;
}

void CPackageSet::Broadcast(const Message& m) {
    for (auto& w : m_writers) w->queue.Push(m);
}

void CPackageSet::Fail(Writer& w, std::string text) {
    if (w.error.empty()) w.error = std::move(text);
    m_failed = true;
}

void CPackageSet::Run(Writer& w) {
    for (;;) {
        Message m = w.queue.Pop();
        if (m.kind == Message::Stop) return;
        // After a failure the rest is drained: the job removes the package anyway.
        if (w.error.empty() && !Handle(w, m)) Fail(w, zipmsg::Format(zipmsg::kWriteBlock, m.name));
    }
}

bool CPackageSet::Handle(Writer& w, Message& m) {
    switch (m.kind) {
        case Message::Begin: {
            zip_fileinfo info{};
            info.dosDate = m.dosTime;
            // Raw mode: the data arrive deflated; bit 0 of the flags marks them encrypted.
            if (zipOpenNewFileInZip4_64(w.zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                        1, m.zip64 ? 1 : 0) != ZIP_OK) {
                Fail(w, zipmsg::Format(zipmsg::kOpenEntry, m.name));
                return true;
            }
            w.crypto = std::make_unique<CZipCrypto>(m_password.c_str());
            std::array<unsigned char, CZipCrypto::kHeaderSize> header{};
            std::memcpy(header.data(), m.head.data(), m.head.size());
            header[10] = static_cast<unsigned char>(m.crc >> 16);
            header[11] = static_cast<unsigned char>(m.crc >> 24);
            w.crypto->Encrypt(header.data(), header.size());
            return zipWriteInFileInZip(w.zf, header.data(), static_cast<unsigned>(header.size())) == ZIP_OK;
        }
        case Message::Data: {
            w.buffer.assign(m.data->begin(), m.data->end());
            m.data.reset();
            if (w.buffer.empty()) return true;
            w.crypto->Encrypt(w.buffer.data(), w.buffer.size());
            return zipWriteInFileInZip(w.zf, w.buffer.data(), static_cast<unsigned>(w.buffer.size())) == ZIP_OK;
        }
        case Message::End:
            w.crypto.reset();
            if (zipCloseFileInZipRaw64(w.zf, m.size, m.crc) != ZIP_OK) {
                Fail(w, zipmsg::Format(zipmsg::kCloseEntry, m.name));
            }
            return true;
        case Message::Stop:
            break;
    }
    return true;
}

void CPackageSet::Begin(const std::string& name, unsigned long dosTime, std::uint32_t crc, std::uint64_t size) {
    for (std::size_t i = 0; i < m_writers.size(); ++i) {
        Message m;
        m.kind = Message::Begin;
        m.name = name;
        m.dosTime = dosTime;
        m.crc = crc;
        m.size = size;
        m.zip64 = EntryNeedsZip64(size, true);
        m.head = m_headerBytes(i, name, crc, size);
        m_writers[i]->queue.Push(std::move(m));
    }
}

CPackageSet::Result CPackageSet::AddBytes(const std::vector<std::string>& names,
                                          const std::vector<std::string>& bytes, unsigned long dosTime) {
    if (m_failed) return Result::WriteError;
    CChunkDeflater deflater;
    for (std::size_t i = 0; i < m_writers.size(); ++i) {
        const std::string& name = names[i];
        const auto* data = reinterpret_cast<const unsigned char*>(bytes[i].data());
        const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, data, static_cast<uInt>(bytes[i].size())));
        auto out = std::make_shared<std::vector<unsigned char>>();
        deflater.Reset();
        if (!deflater.Compress(data, bytes[i].size(), true, *out)) return Result::WriteError;

        Message begin;
        begin.kind = Message::Begin;
        begin.name = name;
        begin.dosTime = dosTime;
        begin.crc = crc;
        begin.size = bytes[i].size();
        begin.head = m_headerBytes(i, name, crc, bytes[i].size());
        Message data_;
        data_.kind = Message::Data;
        data_.name = name;
        data_.data = std::move(out);
        Message end = begin;
        end.kind = Message::End;
        m_writers[i]->queue.Push(std::move(begin));
        m_writers[i]->queue.Push(std::move(data_));
        m_writers[i]->queue.Push(std::move(end));
    }
    return Result::Ok;
}

CPackageSet::Result CPackageSet::AddSource(const std::string& name, int fd, std::uint32_t crc, std::uint64_t size,
                                           unsigned long dosTime,
                                           const std::function<void(std::uint64_t)>& onBytes) {
    if (m_failed) return Result::WriteError;
    Begin(name, dosTime, crc, size);

    CChunkDeflater deflater;
    std::vector<unsigned char> in(CChunkDeflater::kChunkSize);
    std::uint32_t readCrc = 0;
    std::uint64_t readSize = 0;
    for (bool last = false; !last;) {
        if (m_cancel && m_cancel->load()) return Result::Cancelled;
        if (m_failed) return Result::WriteError;
        // Fill the chunk; a short chunk is the file's end.
        std::size_t n = 0;
        while (n < in.size()) {
            ssize_t got = ::read(fd, in.data() + n, in.size() - n);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Result::ReadError;
            if (got == 0) break;
            n += static_cast<std::size_t>(got);
        }
        last = n < in.size();
        readCrc = static_cast<std::uint32_t>(::crc32(readCrc, in.data(), static_cast<uInt>(n)));
        readSize += n;
        // More bytes than were digested: the file has grown, no need to read on.
        if (readSize > size) return Result::Changed;
        auto out = std::make_shared<std::vector<unsigned char>>();
        out->reserve(CChunkDeflater::StoredSize(n) + 64);
        if (!deflater.Compress(in.data(), n, last, *out)) return Result::WriteError;
        Message m;
        m.kind = Message::Data;
        m.name = name;
        m.data = std::move(out);
        Broadcast(m);
        if (onBytes && n) onBytes(n);
    }
    // The encryption header already carries the digested CRC: the bytes must match it.
    if (readCrc != crc || readSize != size) return Result::Changed;
    Message end;
    end.kind = Message::End;
    end.name = name;
    end.crc = crc;
    end.size = size;
    Broadcast(end);
    return m_failed ? Result::WriteError : Result::Ok;
}

bool CPackageSet::Close() {
    StopWriters();
    bool whole = !m_failed;
    for (auto& w : m_writers) {
        if (!w->zf) continue;
        if (zipClose(w->zf, nullptr) != ZIP_OK && w->error.empty()) {
            w->error = zipmsg::Format(zipmsg::kCloseArchive, w->path);
            whole = false;
        }
        w->zf = nullptr;
    }
    m_failed = !whole;
    return whole;
}

std::string CPackageSet::Error() const {
    for (const auto& w : m_writers)
        if (!w->error.empty()) return w->error;
    return {};
}
