// SPDX-License-Identifier: GPL-3.0-or-later
// Password seal: under any 128-bit key, a password without '*' or zero bytes comes
// back from its seal whole, and unsealing any bytes writes no more than their length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16) return 0;
    if (AesSetKeyBytes(data, 128) != 0) std::abort();
    const std::uint8_t* rest = data + 16;
    const std::size_t n = std::min<std::size_t>(size - 16, 4096);

    // Any bytes: exactly n bytes of output may be written.
    std::vector<unsigned char> out(n ? n : 1);
    if (AesUnseal(rest, static_cast<int>(n), out.data()) != 0) std::abort();

    // A password: its bytes with '*' and zero taken out.
    std::vector<unsigned char> password;
    for (std::size_t i = 0; i < n; ++i)
        if (rest[i] != '*' && rest[i] != 0) password.push_back(rest[i]);
    const std::size_t sealedLength = (password.size() + 15) / 16 * 16;
    std::vector<unsigned char> sealed(sealedLength ? sealedLength : 1);
    // An empty password still comes with a buffer (a null one is refused).
    const unsigned char* plain = password.empty() ? rest : password.data();
    if (AesSeal(plain, static_cast<int>(password.size()), sealed.data()) != 0) std::abort();
    std::vector<unsigned char> opened(sealedLength + 1, 0xa5);
    if (AesUnseal(sealed.data(), static_cast<int>(sealedLength), opened.data()) != 0) std::abort();
    if (!password.empty() && std::memcmp(opened.data(), password.data(), password.size()) != 0) std::abort();
    // Nothing past the password: the fill is cut off.
    for (std::size_t i = password.size(); i < opened.size(); ++i)
        if (opened[i] != 0xa5) std::abort();
    return 0;
}
