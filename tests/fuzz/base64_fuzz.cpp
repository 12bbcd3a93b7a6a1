// SPDX-License-Identifier: GPL-3.0-or-later
// Base64: any bytes come back from their text; any text that decodes gives bytes whose
// text decodes to them again; no input reads or writes out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text;
    if (!Base64Encode(data, static_cast<std::uint32_t>(size), text)) std::abort();
    std::vector<unsigned char> back(size + 1);
    std::uint32_t capacity = static_cast<std::uint32_t>(back.size());
    if (!Base64Decode(text, back.data(), &capacity) || capacity != size ||
        (size && std::memcmp(back.data(), data, size) != 0))
        std::abort();

    // The same through the object form (whole groups only).
    CBase64Coder coder;
    std::vector<char> encoded((size + 2) / 3 * 4 + 1);
    const int n = coder.EncodeData(data, static_cast<int>(size), encoded.data());
    if (std::string(encoded.data(), static_cast<std::size_t>(n)) != text) std::abort();

    // The input as text: whatever decodes, decodes the same after a round of its own.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> decoded(size / 4 * 3 + 3);
    std::uint32_t got = static_cast<std::uint32_t>(decoded.size());
    if (Base64Decode(input, decoded.data(), &got)) {
        std::string again;
        Base64Encode(decoded.data(), got, again);
        std::vector<unsigned char> twice(got + 1);
        std::uint32_t twiceGot = static_cast<std::uint32_t>(twice.size());
        if (!Base64Decode(again, twice.data(), &twiceGot) || twiceGot != got ||
            (got && std::memcmp(twice.data(), decoded.data(), got) != 0))
            std::abort();
    }
    std::vector<unsigned char> objectOut(size / 4 * 3 + 3);
    coder.DecodeData(input.data(), static_cast<int>(size), objectOut.data());
    return 0;
}
