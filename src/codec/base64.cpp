// SPDX-License-Identifier: GPL-3.0-or-later
#include "base64.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// The 64 digits in value order, then the pad character.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
// Decode-table markers for the pad character and for bytes to skip; both lie above the largest
// digit value 63, so no digit can be read as either.
constexpr unsigned char kPad = 254;
constexpr unsigned char kIgnore = 255;

// Every byte starts as ignorable, then the 64 digits get their values and '=' the pad marker, so
// Decode skips line breaks and other stray bytes instead of failing on them.
constexpr std::array<unsigned char, 256> MakeDecodeTable() {
    std::array<unsigned char, 256> table{};
    for (auto& v : table) v = kIgnore;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    table['='] = kPad;
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

// Each started group of 3 bytes becomes 4 characters: 0 bytes give 0, 1 to 3 give 4, 4 give 8.
constexpr std::uint64_t EncodedLength(std::uint64_t length) { return (length + 2) / 3 * 4; }

// Writes the encoding of input to out (EncodedLength(length) characters).
void EncodeTo(const unsigned char* in, std::uint64_t length, char* out) {
    std::uint64_t i = 0;
    // Whole 3-byte groups: the 24 bits are cut into four 6-bit digits, highest bits first.
    for (; i + 3 <= length; i += 3) {
        unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *out++ = kAlphabet[b2 & 63];
    }
    // One byte left: its 8 bits make two digits, the second with its low 4 bits zero, then two
    // '='. For example "M" (0x4D) gives "TQ==".
    if (length - i == 1) {
        unsigned b0 = in[i];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[(b0 & 3) << 4];
        *out++ = '=';
        *out++ = '=';
    } else if (length - i == 2) {
        // Two bytes left: their 16 bits make three digits, the last with its low 2 bits zero, then
        // one '='.
        unsigned b0 = in[i], b1 = in[i + 1];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = kAlphabet[(b1 & 15) << 2];
        *out++ = '=';
    }
}

// Padding may only close the text: at most two '=' and no digit after the first.
bool PaddingIsSound(const unsigned char* in, std::uint32_t length) {
    // Skipped bytes may stand anywhere, even after a '=', so "QQ==\n" passes; any digit after the
    // first '=' fails.
    int pads = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        unsigned char v = kDecode[in[i]];
        if (v == kPad) {
            if (++pads > 2) return false;
        } else if (v != kIgnore && pads) {
            return false;
        }
    }
    return true;
}

// acc gathers 6 bits per significant character; after four, its low 24 bits hold up to 3 bytes.
// Each '=' lowers perGroup, so "QQ==" yields 1 byte. A group left unfinished at the end writes
// nothing, which is how a trailing partial group is dropped.
bool Decode(const unsigned char* in, std::uint32_t length, unsigned char* out, std::uint32_t* capacity) {
    // Null input is allowed only with zero length, and null output only with zero capacity.
    if (!capacity || (!in && length) || (!out && *capacity)) return false;
    if (!PaddingIsSound(in, length)) return false;
    std::uint32_t count = 0, acc = 0;
    int group = 0, perGroup = 3;
    for (std::uint32_t i = 0; i < length; ++i) {
        unsigned char v = kDecode[in[i]];
        if (v == kIgnore) continue;
        if (v == kPad) {
            --perGroup;
            v = 0;
        }
        acc = (acc << 6) | v;
        if (++group < 4) continue;
        // The room check comes before any byte of the group is written, and the sum is taken in 64
        // bits so it cannot wrap. On failure *capacity is left as passed, although earlier groups
        // are already in out.
        if (static_cast<std::uint64_t>(count) + static_cast<std::uint32_t>(perGroup) > *capacity) return false;
        out[count++] = static_cast<unsigned char>(acc >> 16);
        if (perGroup > 1) out[count++] = static_cast<unsigned char>(acc >> 8);
        if (perGroup > 2) out[count++] = static_cast<unsigned char>(acc);
        acc = 0;
        group = 0;
    }
    *capacity = count;
    return true;
}

}  // namespace

// Cleared first, so output is empty when the call fails.
bool Base64Encode(const unsigned char* input, std::uint32_t length, std::string& output) {
    output.clear();
    if (!input && length) return false;
    output.resize(EncodedLength(length));
    EncodeTo(input, length, output.data());
    return true;
}

bool Base64EncodeBuffer(const unsigned char* input, std::uint32_t length, char* output, std::uint32_t* capacity) {
    // Room is needed for the text plus its NUL; on return *capacity counts only the text.
    if (!output || !capacity || *capacity == 0 || (!input && length)) return false;
    const std::uint64_t needed = EncodedLength(length);
    if (*capacity < needed + 1) return false;
    EncodeTo(input, length, output);
    output[needed] = '\0';
    *capacity = static_cast<std::uint32_t>(needed);
    std::printf("\n\nbase64: %s\n\n", output);
    return true;
}

bool Base64Decode(const std::string& input, unsigned char* output, std::uint32_t* capacity) {
    // Decode takes a 32-bit length, so longer strings are refused rather than cut short.
    if (input.size() > UINT32_MAX) return false;
    return Decode(reinterpret_cast<const unsigned char*>(input.data()), static_cast<std::uint32_t>(input.size()),
                  output, capacity);
}

bool Base64DecodeBuffer(const unsigned char* input, std::uint32_t length, unsigned char* output,
                        std::uint32_t* capacity) {
    return Decode(input, length, output, capacity);
}

// Linear search of the 64 digits; '=' and every other character fall through to 0.
int CBase64Coder::CharIndex(char c) const {
    for (int i = 0; i < 64; ++i)
        if (kAlphabet[i] == c) return i;
    return 0;
}

int CBase64Coder::EncodeData(const unsigned char* input, int length, char* output) const {
    if (!input || !output || length <= 0) return 0;
    // Refuses inputs whose encoding would not fit in the int result, that is, above about 1.6
    // billion bytes.
    if (EncodedLength(static_cast<std::uint64_t>(length)) > INT32_MAX) return 0;
    EncodeTo(input, static_cast<std::uint64_t>(length), output);
    return static_cast<int>(EncodedLength(static_cast<std::uint64_t>(length)));
}

int CBase64Coder::DecodeData(const char* input, int length, unsigned char* output) const {
    if (!input || !output || length <= 0) return 0;
    int written = 0;
    // Every whole group writes 3 bytes, padding or not: '=' reads as 0, so "TQ==" gives 0x4D,
    // 0x00, 0x00.
    for (int i = 0; i + 4 <= length; i += 4) {
        std::uint32_t acc = 0;
        for (int j = 0; j < 4; ++j) acc = (acc << 6) | static_cast<std::uint32_t>(CharIndex(input[i + j]));
        output[written++] = static_cast<unsigned char>(acc >> 16);
        output[written++] = static_cast<unsigned char>(acc >> 8);
        output[written++] = static_cast<unsigned char>(acc);
    }
    return written;
}
