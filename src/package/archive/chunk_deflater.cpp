// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/chunk_deflater.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::size_t kWindow = 32 * 1024;
constexpr std::size_t kMaxStoredBlock = 65535;
// Samples taken from a chunk to judge it: three slices of 8 KiB at level 1.
constexpr std::size_t kSampleSize = 8 * 1024;
constexpr int kSamples = 3;
// Below this a chunk is simply deflated: judging it would cost as much.
constexpr std::size_t kSmallChunk = 2 * 1024;

constexpr int kTripleBits = 21;  // 256 KiB of bits for the 8 Ki triples of a sample

// The counts' entropy in bits: n * log2(n) - sum of c * log2(c).
double HistogramBits(const unsigned char* data, std::size_t n) {
    std::array<std::uint32_t, 256> counts{};
    for (std::size_t i = 0; i < n; ++i) ++counts[data[i]];
    double bits = static_cast<double>(n) * std::log2(static_cast<double>(n));
    for (const std::uint32_t c : counts)
        if (c > 1) bits -= c * std::log2(static_cast<double>(c));
    return bits;
}

// What one byte taken out of n can lower the counts' entropy by, at most.
double BitsPerTakenByte(std::size_t n) { return std::log2(static_cast<double>(n)) + 1.4426950408889634; }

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

std::size_t CChunkDeflater::RepeatedTriples(const unsigned char* data, std::size_t n, std::size_t limit) {
    // One bit per hash of three bytes: a hash seen before counts as a repeat, so the
    // count may come out high, never low. A fraction of a percent of the bits is set.
    if (m_triples.empty()) m_triples.assign((std::size_t{1} << kTripleBits) / 64, 0);
    auto hash = [data](std::size_t i) {
        const std::uint32_t triple = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
        return (triple * 2654435761u) >> (32 - kTripleBits);
    };
    std::size_t repeats = 0;
    std::size_t i = 0;
    for (; i + 3 <= n && repeats <= limit; ++i) {
        const std::uint32_t h = hash(i);
        std::uint64_t& word = m_triples[h >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (h & 63);
        repeats += (word & bit) != 0;
        word |= bit;
    }
    // Cleared for the next sample by the words just touched.
    for (std::size_t j = 0; j < i; ++j) m_triples[hash(j) >> 6] = 0;
    return repeats;
}

double CChunkDeflater::LowerBoundBits(const unsigned char* data, std::size_t n) {
    if (n < 3 || n > kSampleSize) return 0;  // one block, and the table's size
    const double bits = HistogramBits(data, n);
    const double perTriple = 3 * BitsPerTakenByte(n);
    // Repeats beyond these leave no bound worth having.
    const auto limit = static_cast<std::size_t>(bits / perTriple);
    const std::size_t repeats = RepeatedTriples(data, n, limit);
    return std::max(0.0, bits - perTriple * static_cast<double>(repeats));
}

double DeflateLowerBoundBits(const unsigned char* data, std::size_t n) {
    return CChunkDeflater().LowerBoundBits(data, n);
}

const unsigned char* CChunkDeflater::Run(const Pieces& pieces, std::size_t at, std::size_t size) {
    std::size_t from = 0;
    for (const std::string_view piece : pieces) {
        if (at < from + piece.size()) {
            if (at + size <= from + piece.size())
                return reinterpret_cast<const unsigned char*>(piece.data()) + (at - from);
            break;
        }
        from += piece.size();
    }
    m_sample.clear();
    from = 0;
    for (const std::string_view piece : pieces) {
        const std::size_t end = from + piece.size();
        if (end > at && from < at + size) {
            const std::size_t a = std::max(at, from) - from, b = std::min(at + size, end) - from;
            m_sample.insert(m_sample.end(), piece.data() + a, piece.data() + b);
        }
        from = end;
    }
    return m_sample.data();
}

bool CChunkDeflater::LooksCompressible(const Pieces& pieces, std::size_t n) {
    if (n < kSmallChunk) return true;  // a few bytes: the real thing costs no more
    if (!m_probeReady) {
        if (deflateInit2(&m_probe, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return true;
        m_probeReady = true;
        m_probeOut.resize(deflateBound(&m_probe, kSampleSize));
    }
    // A chunk smaller than the samples is judged by one sample from its start.
    const int samples = n < kSampleSize * kSamples ? 1 : kSamples;
    const std::size_t sampleSize = std::min(n, kSampleSize);
    auto sampleAt = [&](int i) {
        return samples == 1 ? 0 : (n - kSampleSize) * static_cast<std::size_t>(i) / (samples - 1);
    };
    const std::size_t judged = sampleSize * static_cast<std::size_t>(samples);
    // Random-looking bytes first meet a bound on what deflate can make of the samples:
    // when even that is 97% or more, the samples need not be compressed to know it. The
    // answer is the one the samples would give, at a fraction of the cost.
    double atLeast = -16;  // bits; room for the rounding of the sums
    for (int i = 0; i < samples; ++i) atLeast += LowerBoundBits(Run(pieces, sampleAt(i), sampleSize), sampleSize);
    if (atLeast / 8 * 100 >= static_cast<double>(judged) * 97) return false;

    std::size_t packed = 0;
    for (int i = 0; i < samples; ++i) {
        deflateReset(&m_probe);
        m_probe.next_in = const_cast<unsigned char*>(Run(pieces, sampleAt(i), sampleSize));
        m_probe.avail_in = static_cast<uInt>(sampleSize);
        m_probe.next_out = m_probeOut.data();
        m_probe.avail_out = static_cast<uInt>(m_probeOut.size());
        if (deflate(&m_probe, Z_FINISH) != Z_STREAM_END) return true;
        packed += m_probeOut.size() - m_probe.avail_out;
    }
    // Less than 3% gain on the samples: the chunk is not worth deflating.
    return packed * 100 < judged * 97;
}

bool CChunkDeflater::Deflate(const Pieces& pieces, std::size_t n, bool last, std::vector<unsigned char>& out) {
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
    // A sync flush ends the chunk on a byte boundary with an empty stored block. A chunk
    // gets room for the worst case at once; a long run grows its room as it goes.
    const std::size_t bound = deflateBound(&m_stream, static_cast<uLong>(n)) + 16;
    constexpr std::size_t kStep = 64 * 1024;
    out.resize(start + (n <= kChunkSize ? bound : std::min(bound, std::max(kStep, n / 8))));
    std::size_t produced = start;
    std::size_t left = pieces.size();
    while (left > 1 && pieces[left - 1].empty()) --left;  // the flush goes with the last bytes
    for (std::size_t p = 0; p < left; ++p) {
        const bool final = p + 1 == left;
        if (!final && pieces[p].empty()) continue;
        const int flush = !final ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        m_stream.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(pieces[p].data()));
        m_stream.avail_in = static_cast<uInt>(pieces[p].size());
        for (;;) {
            if (produced == out.size()) out.resize(out.size() + std::max(kStep, out.size() - start));
            m_stream.next_out = out.data() + produced;
            m_stream.avail_out = static_cast<uInt>(out.size() - produced);
            const int err = deflate(&m_stream, flush);
            produced = out.size() - m_stream.avail_out;
            const bool stuck = err == Z_BUF_ERROR && m_stream.avail_out != 0 && (final || m_stream.avail_in != 0);
            if (err == Z_STREAM_ERROR || stuck) {
                out.resize(start);
                return false;
            }
            if (final && last ? err == Z_STREAM_END : m_stream.avail_in == 0 && m_stream.avail_out != 0) break;
        }
    }
    out.resize(produced);
    return true;
}

void CChunkDeflater::AppendStored(const Pieces& pieces, std::size_t n, bool last, std::vector<unsigned char>& out) {
    if (pieces.size() == 1) return AppendStored(reinterpret_cast<const unsigned char*>(pieces[0].data()), n, last, out);
    // Rare: a run of pieces that deflate cannot shrink; its blocks need its bytes in a row.
    std::vector<unsigned char> run;
    run.reserve(n);
    for (const std::string_view piece : pieces) run.insert(run.end(), piece.begin(), piece.end());
    AppendStored(run.data(), run.size(), last, out);
}

bool CChunkDeflater::Compress(const unsigned char* data, std::size_t n, bool last,
                              std::vector<unsigned char>& out) {
    return Compress(Pieces{std::string_view(reinterpret_cast<const char*>(data), n)}, last, out);
}

bool CChunkDeflater::Compress(const Pieces& pieces, bool last, std::vector<unsigned char>& out) {
    std::size_t n = 0;
    for (const std::string_view piece : pieces) n += piece.size();
    const std::size_t start = out.size();
    bool ok = true;
    if (n == 0 || !LooksCompressible(pieces, n)) {
        AppendStored(pieces, n, last, out);
    } else {
        ok = Deflate(pieces, n, last, out);
        // No gain after all: stored blocks are the smaller and cheaper form.
        if (ok && out.size() - start >= StoredSize(n)) {
            out.resize(start);
            AppendStored(pieces, n, last, out);
        }
    }
    // The next chunk sees the end of this one as its dictionary.
    for (const std::string_view piece : pieces) {
        const auto* data = reinterpret_cast<const unsigned char*>(piece.data());
        if (piece.size() >= kWindow) {
            m_dictionary.assign(data + piece.size() - kWindow, data + piece.size());
        } else {
            m_dictionary.insert(m_dictionary.end(), data, data + piece.size());
            if (m_dictionary.size() > kWindow)
                m_dictionary.erase(m_dictionary.begin(), m_dictionary.end() - kWindow);
        }
    }
    return ok;
}

bool EntryNeedsZip64(std::uint64_t size, bool encrypted) {
    // zlib's worst case for incompressible input bounds every form the data can take.
    std::uint64_t bound = size + (size >> 12) + (size >> 14) + (size >> 25) + 13;
    if (encrypted) bound += 12;  // the encryption header
    return bound >= 0xffffffffu;
}
