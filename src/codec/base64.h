// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// Base64 of RFC 4648 section 4, on one line.
bool Base64Encode(const unsigned char* input, std::uint32_t length, std::string& output);
// capacity: in, the buffer's size; out, the characters written (without the NUL).
bool Base64EncodeBuffer(const unsigned char* input, std::uint32_t length, char* output, std::uint32_t* capacity);
// capacity: in, the buffer's size; out, the bytes decoded. Characters outside the
// alphabet are skipped; a trailing partial group is dropped. False when a group does
// not fit, or for '=' anywhere but at the end (more than two, or a digit after one).
bool Base64Decode(const std::string& input, unsigned char* output, std::uint32_t* capacity);
bool Base64DecodeBuffer(const unsigned char* input, std::uint32_t length, unsigned char* output,
                        std::uint32_t* capacity);

// Object form: CharIndex gives 0 for a character outside the 64 digits ('=' too);
// EncodeData writes no terminator; DecodeData turns each whole group of 4 characters
// into 3 bytes and returns the number of bytes written.
class CBase64Coder {
public:
    virtual ~CBase64Coder() = default;
    int CharIndex(char c) const;
    int EncodeData(const unsigned char* input, int length, char* output) const;
    int DecodeData(const char* input, int length, unsigned char* output) const;
};
