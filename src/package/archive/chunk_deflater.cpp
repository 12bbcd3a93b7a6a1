// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/chunk_deflater.h"

#include <algorithm>

namespace {

constexpr std::size_t kWindow = 32 * 1024;
constexpr std::size_t kMaxStoredBlock = 65535;
// Samples taken from a chunk to judge it: three slices of 8 KiB at level 1.
constexpr std::size_t kSampleSize = 8 * 1024;
constexpr int kSamples = 3;
// Below this a chunk is simply deflated: judging it would cost as much.
constexpr std::size_t kSmallChunk = 2 * 1024;

}  // namespace

CChunkDeflater::CChunkDeflater(int level) : m_level(level < 0 ? 6 : level) {}

CChunkDeflater::~CChunkDeflater() {
    if (m_streamReady) deflateEnd(&m_stream);
    if (m_probeReady) deflateEnd(&m_probe);
}

void CChunkDeflater::Reset() { m_dictionary.clear(); }

std::uint64_t CChunkDeflater::StoredSize(std::uint64_t size) {
    const std::uint64_t blocks = size == 0 ? 1 : (size + kMaxStoredBlock - 1) / kMaxStoredBlock;
    return size + 5 * blocks;
}

void CChunkDeflater::AppendStored(const unsigned char* data, std::size_t n, bool final,
                                  std::vector<unsigned char>& out) {
    std::size_t at = 0;
    do {
        const std::size_t len = std::min(n - at, kMaxStoredBlock);
        const bool lastBlock = at + len == n;
        // Header bits BFINAL and BTYPE 00; the stream is byte-aligned here, so the
        // header takes one byte and LEN / NLEN follow directly.
        out.push_back(final && lastBlock ? 1 : 0);
        out.push_back(static_cast<unsigned char>(len & 0xff));
        out.push_back(static_cast<unsigned char>(len >> 8));
        out.push_back(static_cast<unsigned char>(~len & 0xff));
        out.push_back(static_cast<unsigned char>((~len >> 8) & 0xff));
        out.insert(out.end(), data + at, data + at + len);
        at += len;
    } while (at < n);
}

bool CChunkDeflater::LooksCompressible(const unsigned char* data, std::size_t n) {
    if (n < kSmallChunk) return true;  // a few bytes: the real thing costs no more
    if (!m_probeReady) {
        if (deflateInit2(&m_probe, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return true;
        m_probeReady = true;
        m_probeOut.resize(deflateBound(&m_probe, kSampleSize));
    }
    // A chunk smaller than the samples is judged by one sample from its start.
    const int samples = n < kSampleSize * kSamples ? 1 : kSamples;
    const std::size_t sampleSize = std::min(n, kSampleSize);
    std::size_t packed = 0;
    for (int i = 0; i < samples; ++i) {
        const std::size_t at = samples == 1 ? 0 : (n - kSampleSize) * static_cast<std::size_t>(i) / (samples - 1);
        deflateReset(&m_probe);
        m_probe.next_in = const_cast<unsigned char*>(data + at);
        m_probe.avail_in = static_cast<uInt>(sampleSize);
        m_probe.next_out = m_probeOut.data();
        m_probe.avail_out = static_cast<uInt>(m_probeOut.size());
        if (deflate(&m_probe, Z_FINISH) != Z_STREAM_END) return true;
        packed += m_probeOut.size() - m_probe.avail_out;
    }
    // Less than 3% gain on the samples: the chunk is not worth deflating.
    return packed * 100 < sampleSize * static_cast<std::size_t>(samples) * 97;
}

bool CChunkDeflater::Deflate(const unsigned char* data, std::size_t n, bool last,
                             std::vector<unsigned char>& out) {
    if (!m_streamReady) {
        if (deflateInit2(&m_stream, m_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        m_streamReady = true;
    } else if (deflateReset(&m_stream) != Z_OK) {
        return false;
    }
    if (!m_dictionary.empty() &&
        deflateSetDictionary(&m_stream, m_dictionary.data(), static_cast<uInt>(m_dictionary.size())) != Z_OK)
        return false;
    const std::size_t start = out.size();
    // A sync flush ends the chunk on a byte boundary with an empty stored block.
    out.resize(start + deflateBound(&m_stream, n) + 16);
    m_stream.next_in = const_cast<unsigned char*>(data);
    m_stream.avail_in = static_cast<uInt>(n);
    m_stream.next_out = out.data() + start;
    m_stream.avail_out = static_cast<uInt>(out.size() - start);
    const int err = deflate(&m_stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (err == Z_STREAM_ERROR || m_stream.avail_in != 0 || (last && err != Z_STREAM_END)) {
        out.resize(start);
        return false;
    }
    out.resize(out.size() - m_stream.avail_out);
    return true;
}

bool CChunkDeflater::Compress(const unsigned char* data, std::size_t n, bool last,
                              std::vector<unsigned char>& out) {
    const std::size_t start = out.size();
    bool ok = true;
    if (n == 0 || !LooksCompressible(data, n)) {
        AppendStored(data, n, last, out);
    } else {
        ok = Deflate(data, n, last, out);
        // No gain after all: stored blocks are the smaller and cheaper form.
        if (ok && out.size() - start >= StoredSize(n)) {
            out.resize(start);
            AppendStored(data, n, last, out);
        }
    }
    // The next chunk sees the end of this one as its dictionary.
    if (n >= kWindow) {
        m_dictionary.assign(data + n - kWindow, data + n);
    } else {
        m_dictionary.insert(m_dictionary.end(), data, data + n);
        if (m_dictionary.size() > kWindow)
            m_dictionary.erase(m_dictionary.begin(), m_dictionary.end() - kWindow);
    }
    return ok;
}

bool EntryNeedsZip64(std::uint64_t size, bool encrypted) {
    // zlib's worst case for incompressible input bounds every form the data can take.
    std::uint64_t bound = size + (size >> 12) + (size >> 14) + (size >> 25) + 13;
    if (encrypted) bound += 12;  // the encryption header
    return bound >= 0xffffffffu;
}
