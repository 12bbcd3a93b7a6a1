// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CFile;

// MD5 of RFC 1321. Final() gives 32 lower-case hexadecimal digits.
class CMD5 {
public:
    CMD5();
    virtual ~CMD5() = default;

    void Init();
    void Update(const unsigned char* input, std::uint32_t length);
    std::string Final();
    // Updates several digests at once, each with its own input of the same length.
    // Three digests that stand at the same place in a block run side by side, which
    // is about twice as fast as one after another.
    static void UpdateEach(CMD5* const* digests, const unsigned char* const* inputs, std::size_t count,
                           std::uint32_t length);
    // Whether UpdateEach may use the processor's vector lanes where it has them (it
    // does unless told otherwise); tests turn them off to check the other path.
    static void UseVectorLanes(bool use);

private:
    void Count(std::uint32_t length);
    void Transform(const unsigned char block[64]);
    static void TransformEach(CMD5* const* digests, const unsigned char* const* blocks);
    static void Encode(unsigned char* output, const std::uint32_t* input, std::uint32_t length);
    static void Decode(std::uint32_t* output, const unsigned char* input, std::uint32_t length);

    static std::atomic<bool> s_vectorLanes;

    unsigned char m_buffer[64];
    std::uint32_t m_count[2];
    std::uint32_t m_state[4];
};

// Digest of a whole file; throws CFileException when it cannot be opened or read.
std::string MD5File(const std::string& path);
// Digest from the file's current position to its end; throws CFileException.
std::string MD5OfFile(CFile& file);
std::string MD5Buffer(const void* data, std::size_t length);
// A digest text in upper case, the form the packages record.
std::string MD5ToUpper(std::string digest);
