// SPDX-License-Identifier: GPL-3.0-or-later
// Profile store: random files and names. Whatever a write reports as written, the
// reader finds again with its bytes; a refused write leaves the file as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <string>
#include <unistd.h>

#include "profile.h"

namespace {

std::string g_path;

std::string Slurp() {
    std::ifstream in(g_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/reelcrate-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    g_path = std::string(pattern) + "/p.config";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string content = in.ConsumeRandomLengthString(256);
    const std::string section = in.ConsumeRandomLengthString(16);
    const std::string key = in.ConsumeRandomLengthString(16);
    const bool asInt = in.ConsumeBool();
    const int number = in.ConsumeIntegral<int>();
    const std::string value = in.ConsumeRemainingBytesAsString();
    std::ofstream(g_path, std::ios::binary | std::ios::trunc) << content;

    // Names are C strings: the part before a zero byte is what the store sees.
    const char* s = section.c_str();
    const char* k = key.c_str();
    const int written = asInt ? ProfileWriteInt(s, k, number, g_path.c_str())
                              : ProfileWriteValue(s, k, value.data(), static_cast<int>(value.size()), g_path.c_str());
    if (!written) {
        if (Slurp() != content) std::abort();
        return 0;
    }
    if (asInt) {
        if (ProfileReadInt(s, k, number ^ 1, g_path.c_str()) != number) std::abort();
        return 0;
    }
    std::string out(value.size() + 2, '#');
    if (ProfileReadString(s, k, out.data(), static_cast<int>(out.size()), nullptr, g_path.c_str()) != 1) std::abort();
    // The reader's value ends at the first line end.
    const std::size_t line = value.find_first_of("\n\r");
    const std::size_t shown = line == std::string::npos ? value.size() : line;
    if (std::memcmp(out.data(), value.data(), shown) != 0 || out[shown] != '\0') std::abort();
    return 0;
}
