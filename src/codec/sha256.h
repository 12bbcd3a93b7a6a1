// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 of FIPS 180-4, fed in pieces. Hex() gives 64 lower-case hexadecimal digits.
class CSha256 {
public:
    CSha256() { Init(); }

    void Init();
    void Update(const void* data, std::size_t length);
    // The digest; the object must be Init()ed before it is fed again.
    std::array<std::uint8_t, 32> Final();
    std::string FinalHex();

private:
    void Transform(const std::uint8_t block[64]);

    std::uint32_t m_state[8];
    std::uint64_t m_length = 0;  // bytes fed
    std::uint8_t m_buffer[64];
    std::size_t m_buffered = 0;
};

std::string Sha256Hex(const void* data, std::size_t length);
