// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/entry_decoder.h"

#include <algorithm>
#include <climits>

#include "crc32.h"

namespace {
// Runs one zip entry's stored bytes through an optional cipher and then a plain copy or raw
// inflate, with each inflate call writing into a 64 KiB output buffer. Feed decrypts in place,
// gathers the encryption header and checks its last byte, then hands the remaining bytes to
// Consume. Output is the single sink: it enforces the declared size, updates CRC-32, MD5 and
// length, and keeps data up to the keep limit. Fail records only the first fault and drops kept
// data, after which feeding does nothing. Finish must follow the last feed; FeedEach, DecryptEach
// and Adopt let several decoders share work.
constexpr std::size_t kOutSize = 64 * 1024;
}

CEntryDecoder::CEntryDecoder(std::uint16_t method, const char* password, unsigned char checkByte,
                             std::uint64_t expectedSize, std::size_t keepLimit)
    : m_method(method), m_checkByte(checkByte), m_expectedSize(expectedSize), m_keepLimit(keepLimit) {
    // No password leaves m_crypto empty, which Feed takes as unencrypted bytes.
    if (password) m_crypto.emplace(password);
    if (m_keepLimit > 0) {
        // Reserves no more than the declared size, so a large keep limit costs nothing for small
        // entries.
        m_kept.emplace();
        m_kept->reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expectedSize, m_keepLimit)));
    }
    if (method == Z_DEFLATED) {
        m_out.resize(kOutSize);
        // Negative window bits make inflate read raw deflate with no zlib header; on failure
        // m_inflating stays false, so the destructor ends no stream.
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            Fail(Fault::Inflate, "inflate cannot start");
        else
            m_inflating = true;
    }
}

CEntryDecoder::~CEntryDecoder() {
    if (m_inflating) inflateEnd(&m_stream);
}

void CEntryDecoder::Fail(Fault fault, std::string text) {
    // Only the first fault is kept; once set, Feed, Consume and Finish do nothing.
    if (m_fault != Fault::None) return;
    m_fault = fault;
    m_faultText = std::move(text);
    // Kept data is dropped on any fault, so a partly decoded document is never handed out.
    m_kept.reset();
}

void CEntryDecoder::Output(const unsigned char* data, std::size_t length) {
    if (length == 0) return;
    // The budget left is the declared size minus what came out, clamped at zero: with 100 declared
    // and 90 out, 20 more bytes fail TooLong, while 10 fit exactly.
    if (length > m_expectedSize - std::min(m_size, m_expectedSize)) {
        Fail(Fault::TooLong, "more than " + std::to_string(m_expectedSize) + " bytes");
        return;
    }
    m_crc = Crc32(m_crc, data, length);
    m_md5.Update(data, static_cast<std::uint32_t>(length));
    m_size += length;
    if (m_kept) {
        // Passing the keep limit discards what was kept, so TakeKept gives all of the data or
        // none, while the digests go on.
        if (m_kept->size() + length > m_keepLimit)
            m_kept.reset();
        else
            m_kept->append(reinterpret_cast<const char*>(data), length);
    }
}

void CEntryDecoder::Feed(unsigned char* data, std::size_t length) {
    if (m_fault != Fault::None || length == 0) return;
    if (m_crypto) {
        m_crypto->Decrypt(data, length);
        // The first kHeaderSize decrypted bytes are the header, gathered across calls; its last
        // byte must equal checkByte, and the rest of the piece goes on to Consume.
        if (m_headerHave < CZipCrypto::kHeaderSize) {
            const std::size_t take = std::min(length, CZipCrypto::kHeaderSize - m_headerHave);
            std::copy(data, data + take, m_header + m_headerHave);
            m_headerHave += take;
            data += take;
            length -= take;
            if (m_headerHave == CZipCrypto::kHeaderSize) {
                m_foundCheck = m_header[CZipCrypto::kHeaderSize - 1];
                if (m_foundCheck != m_checkByte) {
                    Fail(Fault::CheckByte, "the password does not open it");
                    return;
                }
            }
        }
    }
    Consume(data, length);
}

void CEntryDecoder::FeedEach(CEntryDecoder* const* decoders, unsigned char* const* data, std::size_t count,
                             std::size_t length) {
    // The interleaved path is only for exactly three decoders, all encrypted and at the same
    // header position; otherwise each one is fed in turn.
    bool together = count == 3;
    for (std::size_t d = 0; d < count && together; ++d)
        together = decoders[d]->m_crypto && decoders[d]->m_headerHave == decoders[0]->m_headerHave;
    if (!together) {
        for (std::size_t d = 0; d < count; ++d) decoders[d]->Feed(data[d], length);
        return;
    }
    // The encryption headers one by one (each checks its own password byte), the rest together.
    const std::size_t header = std::min(length, CZipCrypto::kHeaderSize - decoders[0]->m_headerHave);
    unsigned char* rest[3];
    for (std::size_t d = 0; d < count; ++d) {
        decoders[d]->Feed(data[d], header);
        rest[d] = data[d] + header;
    }
    length -= header;
    if (length == 0) return;
    // If any decoder failed or is still short of its header, the rest of every piece goes through
    // Feed separately.
    for (std::size_t d = 0; d < count; ++d)
        if (decoders[d]->m_fault != Fault::None || decoders[d]->m_headerHave != CZipCrypto::kHeaderSize) {
            for (std::size_t e = 0; e < count; ++e) decoders[e]->Feed(rest[e], length);
            return;
        }
    CZipCrypto* ciphers[3] = {&*decoders[0]->m_crypto, &*decoders[1]->m_crypto, &*decoders[2]->m_crypto};
    // All three are past their headers here, so decryption runs interleaved and each decoder
    // consumes its own bytes.
    CZipCrypto::DecryptEach(ciphers, rest, 3, length);
    for (std::size_t d = 0; d < count; ++d) decoders[d]->Consume(rest[d], length);
}

void CEntryDecoder::DecryptEach(CEntryDecoder* const* decoders, unsigned char* const* data, std::size_t count,
                                std::size_t length) {
    std::vector<CZipCrypto*> ciphers;
    // Dereferences each cipher and skips header handling, so it serves only decoders whose
    // PastHeader is true.
    for (std::size_t d = 0; d < count; ++d) ciphers.push_back(&*decoders[d]->m_crypto);
    CZipCrypto::DecryptEach(ciphers.data(), data, count, length);
}

void CEntryDecoder::Consume(unsigned char* data, std::size_t length) {
    if (length == 0 || m_fault != Fault::None) return;
    if (m_method != Z_DEFLATED) {
        // Pieces below 4 GiB for the 32-bit lengths of the digests.
        while (length > 0 && m_fault == Fault::None) {
            const std::size_t piece = std::min<std::size_t>(length, UINT_MAX / 2);
            Output(data, piece);
            data += piece;
            length -= piece;
        }
        return;
    }
    // A deflate stream that has ended takes no more bytes.
    if (m_streamEnded) {
        Fail(Fault::TrailingData, "data after the end of its deflate stream");
        return;
    }
    while (length > 0 && m_fault == Fault::None) {
        // Pieces of at most UINT_MAX / 2 fit inflate's uInt avail_in.
        const std::size_t piece = std::min<std::size_t>(length, UINT_MAX / 2);
        m_stream.next_in = data;
        m_stream.avail_in = static_cast<uInt>(piece);
        // Output drains the whole buffer after every call, so each call starts with it empty.
        while (m_stream.avail_in > 0 && m_fault == Fault::None) {
            m_stream.next_out = m_out.data();
            m_stream.avail_out = static_cast<uInt>(m_out.size());
            const uInt before = m_stream.avail_in;
            const int err = inflate(&m_stream, Z_NO_FLUSH);
            const std::size_t produced = m_out.size() - m_stream.avail_out;
            Output(m_out.data(), produced);
            // Z_BUF_ERROR with no output and no input taken means inflate cannot go on; other
            // Z_BUF_ERROR results just loop for more output.
            if (err == Z_BUF_ERROR && produced == 0 && m_stream.avail_in == before) {
                Fail(Fault::Inflate, "inflate fails: no progress");
                return;
            }
            if (err == Z_STREAM_END) {
                m_streamEnded = true;
                // Input left in this piece, or further pieces, after the stream end are logged as
                // TrailingData.
                if (m_stream.avail_in > 0 || length > piece)
                    Fail(Fault::TrailingData, "data after the end of its deflate stream");
                return;
            }
            if (err != Z_OK && err != Z_BUF_ERROR) {
                Fail(Fault::Inflate, std::string("inflate fails: ") + (m_stream.msg ? m_stream.msg : zError(err)));
                return;
            }
        }
        data += piece;
        length -= piece;
    }
}

void CEntryDecoder::Finish() {
    if (m_fault != Fault::None) return;
    if (m_crypto && m_headerHave < CZipCrypto::kHeaderSize) {
        Fail(Fault::ShortHeader, "shorter than its encryption header");
        return;
    }
    if (m_method == Z_DEFLATED && !m_streamEnded) {
        // Output still held back by inflate comes out here.
        for (;;) {
            // No new input: inflate only gives up output it still holds, and a full buffer means
            // more may remain, so the loop repeats.
            m_stream.next_in = nullptr;
            m_stream.avail_in = 0;
            m_stream.next_out = m_out.data();
            m_stream.avail_out = static_cast<uInt>(m_out.size());
            const int err = inflate(&m_stream, Z_SYNC_FLUSH);
            Output(m_out.data(), m_out.size() - m_stream.avail_out);
            if (m_fault != Fault::None) return;
            if (err == Z_STREAM_END) {
                m_streamEnded = true;
                return;
            }
            // An error or room left in the buffer means inflate had nothing more, yet the stream
            // never ended, so it is Incomplete.
            if (err != Z_OK || m_stream.avail_out != 0) break;
        }
        Fail(Fault::Incomplete, "its deflate stream is cut short");
    }
}

bool CEntryDecoder::DecodesLike(const CEntryDecoder& other) const {
    // Ciphers and headers are not compared, only what decoding does after decryption.
    return m_method == other.m_method && m_expectedSize == other.m_expectedSize && m_keepLimit == other.m_keepLimit;
}

bool CEntryDecoder::Adopt(const CEntryDecoder& other) {
    if (&other == this) return true;
    // The own inflate state is ended before the other's is copied in.
    if (m_inflating) {
        inflateEnd(&m_stream);
        m_inflating = false;
    }
    m_streamEnded = other.m_streamEnded;
    m_fault = other.m_fault;
    m_faultText = other.m_faultText;
    m_crc = other.m_crc;
    m_size = other.m_size;
    m_md5 = other.m_md5;
    m_kept = other.m_kept;
    if (other.m_inflating) {
        // When the copy fails the stream is zeroed and the copied fault cleared so that Fail
        // records Inflate; m_inflating stays false.
        if (inflateCopy(&m_stream, const_cast<z_stream*>(&other.m_stream)) != Z_OK) {
            m_stream = z_stream{};
            m_fault = Fault::None;
            Fail(Fault::Inflate, "inflate cannot start");
            return false;
        }
        m_inflating = true;
    }
    return true;
}

// Final ends the MD5 computation, hence the call-once rule.
std::string CEntryDecoder::Md5() { return MD5ToUpper(m_md5.Final()); }
