// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The traditional PKWARE zip stream cipher (three 32-bit keys driven by CRC-32).
class CZipCrypto {
public:
    static constexpr std::size_t kHeaderSize = 12;

    // Initialises the keys from a NUL-terminated password.
    explicit CZipCrypto(const char* password);

    void Encrypt(unsigned char* data, std::size_t length);
    // Encrypts the same plain text under several ciphers at once: out[i] receives
    // length bytes for ciphers[i]. Three ciphers run interleaved, which keeps the
    // processor busy where one cipher's chain of look-ups would leave it waiting.
    static void EncryptEach(CZipCrypto* const* ciphers, unsigned char* const* out, std::size_t count,
                            const unsigned char* plain, std::size_t length);
    void Decrypt(unsigned char* data, std::size_t length);
    // Decrypts several streams of the same length at once, each in place under its own
    // cipher; six at a time run interleaved, then three (a stream's bytes depend on
    // each other, the streams do not).
    static void DecryptEach(CZipCrypto* const* ciphers, unsigned char* const* data, std::size_t count,
                            std::size_t length);

    // The 12-byte encryption header for an entry whose CRC-32 is crc: ten random
    // bytes from the system's random source, then crc >> 16 and crc >> 24.
    // Returned in plain text; Encrypt it before writing.
    static std::array<unsigned char, kHeaderSize> MakeHeader(std::uint32_t crc);

private:
    void UpdateKeys(unsigned char plain);

    std::uint32_t m_keys[3];
};
