// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

#include "md5.h"
#include "zip_crypto.h"

// Decodes one zip entry from its stored bytes, fed in pieces: the encryption header
// and cipher when there is a password, then inflate (method 8) or a plain copy
// (method 0). Gives the decoded data's CRC-32, length and MD5, and keeps the data
// itself up to a limit (for documents that are read afterwards). Stops at the first
// fault; nothing it is fed can make it read or write outside its buffers.
class CEntryDecoder {
public:
    enum class Fault { None, CheckByte, Inflate, TrailingData, Incomplete, TooLong, ShortHeader };

    // password null: the entry is not encrypted. expectedSize: decoding stops with
    // TooLong past it (a small entry that inflates without end costs no time).
    // keepLimit: how many decoded bytes to keep (0: none).
    CEntryDecoder(std::uint16_t method, const char* password, unsigned char checkByte,
                  std::uint64_t expectedSize, std::size_t keepLimit);
    ~CEntryDecoder();
    CEntryDecoder(const CEntryDecoder&) = delete;
    CEntryDecoder& operator=(const CEntryDecoder&) = delete;

    // data is decrypted in place.
    void Feed(unsigned char* data, std::size_t length);
    // Feeds each decoder its own piece, all pieces of the same length; three
    // encrypted entries past their headers are decrypted interleaved.
    static void FeedEach(CEntryDecoder* const* decoders, unsigned char* const* data, std::size_t count,
                         std::size_t length);
    // The split form of FeedEach for decoders past their encryption headers, so that
    // decrypting one piece and decoding the one before can run on two threads: Decrypt
    // touches only the ciphers, Consume only the rest.
    static void DecryptEach(CEntryDecoder* const* decoders, unsigned char* const* data, std::size_t count,
                            std::size_t length);
    bool PastHeader() const { return m_crypto && m_headerHave == CZipCrypto::kHeaderSize; }
    // The decrypted bytes.
    void Consume(unsigned char* data, std::size_t length);
    // Every stored byte has been fed.
    void Finish();

    // Same method, declared size and keep limit: fed the same decrypted bytes, both
    // come to the same state.
    bool DecodesLike(const CEntryDecoder& other) const;
    // Takes over other's decoding state (inflate, digests, size, fault, kept data) as
    // if this decoder had consumed what other consumed; its own cipher and header stay.
    // Lets one decoder do the work for others whose decrypted bytes are the same.
    // False when inflate has no memory for the copy (this decoder is then failed).
    bool Adopt(const CEntryDecoder& other);

    Fault GetFault() const { return m_fault; }
    // What went wrong, for a fault line ("" when nothing did).
    const std::string& FaultText() const { return m_faultText; }
    // The check byte that the decrypted header ended with (after a CheckByte fault).
    unsigned char FoundCheckByte() const { return m_foundCheck; }

    std::uint32_t Crc() const { return m_crc; }
    std::uint64_t Size() const { return m_size; }
    // Upper-case MD5 of the decoded data (call once, after Finish).
    std::string Md5();
    // The decoded data when it fitted the keep limit whole (handed over once).
    std::optional<std::string> TakeKept() { return std::move(m_kept); }

    static bool MethodSupported(std::uint16_t method) { return method == 0 || method == Z_DEFLATED; }

private:
    void Output(const unsigned char* data, std::size_t length);
    void Fail(Fault fault, std::string text);

    std::uint16_t m_method;
    std::optional<CZipCrypto> m_crypto;
    unsigned char m_checkByte;
    unsigned char m_foundCheck = 0;
    unsigned char m_header[CZipCrypto::kHeaderSize];
    std::size_t m_headerHave = 0;
    std::uint64_t m_expectedSize;
    std::size_t m_keepLimit;
    z_stream m_stream{};
    bool m_inflating = false;
    bool m_streamEnded = false;
    std::vector<unsigned char> m_out;
    Fault m_fault = Fault::None;
    std::string m_faultText;
    std::uint32_t m_crc = 0;
    std::uint64_t m_size = 0;
    CMD5 m_md5;
    std::optional<std::string> m_kept;
};
