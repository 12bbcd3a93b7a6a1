// SPDX-License-Identifier: GPL-3.0-or-later
#include "crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#define REELCRATE_CRC32_FOLDING 1
#include <immintrin.h>
#endif

namespace {

#if REELCRATE_CRC32_FOLDING

// The folding constants, worked out here rather than copied.
//
// The CRC works on bit-reflected data: loaded little-endian into a 128-bit register, the
// first byte's lowest bit is the highest power of x. A register holds a lane of 128
// message bits, H (low 64 bits, the earlier ones) and L (high 64 bits). Moving the lane
// D bits further along the message multiplies it by x^D, and modulo P
//   H*x^(D+64) + L*x^D  =  x^32 * (H * (x^(D+32) mod P) + L * (x^(D-32) mod P)),
// two 64 x 32-bit carry-less products that land again in a 128-bit lane. Reflected
// operands give a 127-bit reflected product, one bit short of the lane: the constants
// are stored reflected and shifted left by one to make up for it.
constexpr std::uint64_t kPolynomial = 0x104C11DB7ull;  // x^32 + x^26 + ... + 1

constexpr std::uint64_t ReflectBits(std::uint64_t value, int bits) {
    std::uint64_t out = 0;
    for (int i = 0; i < bits; ++i)
        if ((value >> i) & 1) out |= std::uint64_t{1} << (bits - 1 - i);
    return out;
}

// x^n mod P, in plain (unreflected) order.
constexpr std::uint32_t XPowerModP(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r >> 32) r ^= kPolynomial;
    }
    return static_cast<std::uint32_t>(r);
}

constexpr std::uint64_t FoldConstant(unsigned n) { return ReflectBits(XPowerModP(n), 32) << 1; }

// floor(x^64 / P), 33 bits, for the Barrett reduction of the last 64 bits to 32.
constexpr std::uint64_t BarrettQuotient() {
    std::uint64_t remainder = 0, quotient = 0;
    for (int power = 64; power >= 0; --power) {
        remainder = (remainder << 1) | (power == 64 ? 1 : 0);
        quotient <<= 1;
        if (remainder >> 32) {
            remainder ^= kPolynomial;
            quotient |= 1;
        }
    }
    return quotient;
}

// Four lanes at once: a lane moves 4 * 128 bits forward.
constexpr std::uint64_t kFold4Low = FoldConstant(4 * 128 + 32);
constexpr std::uint64_t kFold4High = FoldConstant(4 * 128 - 32);
// One lane: 128 bits forward.
constexpr std::uint64_t kFold1Low = FoldConstant(128 + 32);
constexpr std::uint64_t kFold1High = FoldConstant(128 - 32);
// 96 bits down to 64.
constexpr std::uint64_t kFold64 = FoldConstant(64);
constexpr std::uint64_t kReflectedPolynomial = ReflectBits(kPolynomial, 33);
constexpr std::uint64_t kReflectedQuotient = ReflectBits(BarrettQuotient(), 33);

// A check of the working: the values Intel's paper on CRC folding publishes.
static_assert(kFold4Low == 0x154442BD4 && kFold4High == 0x1C6E41596);
static_assert(kFold1Low == 0x1751997D0 && kFold1High == 0x0CCAA009E);
static_assert(kFold64 == 0x163CD6124);
static_assert(kReflectedPolynomial == 0x1DB710641 && kReflectedQuotient == 0x1F7011641);

// The four lanes need 64 bytes to start on; shorter inputs go to zlib.
constexpr std::size_t kFoldMinimum = 64;

__attribute__((target("sse4.1,pclmul"))) inline __m128i LoadLane(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The lane moved forward by the distance the constants stand for, plus the lane found there.
__attribute__((target("sse4.1,pclmul"))) inline __m128i FoldLane(__m128i lane, __m128i constants, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The running remainder (zlib's value inverted) over `length` bytes, a multiple of 16
// and at least 64.
__attribute__((target("sse4.1,pclmul"))) std::uint32_t FoldBlocks(std::uint32_t state, const unsigned char* p,
                                                                  std::size_t length) {
    __m128i x0 = _mm_xor_si128(LoadLane(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x1 = LoadLane(p + 16);
    __m128i x2 = LoadLane(p + 32);
    __m128i x3 = LoadLane(p + 48);
    p += 64;
    length -= 64;

    const __m128i fold4 = _mm_set_epi64x(static_cast<long long>(kFold4High), static_cast<long long>(kFold4Low));
    while (length >= 64) {
        x0 = FoldLane(x0, fold4, LoadLane(p));
        x1 = FoldLane(x1, fold4, LoadLane(p + 16));
        x2 = FoldLane(x2, fold4, LoadLane(p + 32));
        x3 = FoldLane(x3, fold4, LoadLane(p + 48));
        p += 64;
        length -= 64;
    }

    const __m128i fold1 = _mm_set_epi64x(static_cast<long long>(kFold1High), static_cast<long long>(kFold1Low));
    x0 = FoldLane(x0, fold1, x1);
    x0 = FoldLane(x0, fold1, x2);
    x0 = FoldLane(x0, fold1, x3);
    while (length >= 16) {
        x0 = FoldLane(x0, fold1, LoadLane(p));
        p += 16;
        length -= 16;
    }

    // 128 bits to 96: the low half times x^96 mod P onto the high half.
    const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(x0, fold1, 0x10));
    // 96 bits to 64: the lowest 32 times x^64 mod P onto the rest.
    const __m128i fold64 = _mm_set_epi64x(0, static_cast<long long>(kFold64));
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 4), _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), fold64, 0x00));
    // 64 bits to the 32-bit remainder (Barrett): subtract floor(value / P) * P.
    const __m128i barrett =
        _mm_set_epi64x(static_cast<long long>(kReflectedQuotient), static_cast<long long>(kReflectedPolynomial));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
    x0 = _mm_xor_si128(x0, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x0, 1));
}

bool DetectFolding() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("pclmul");
}

#endif  // REELCRATE_CRC32_FOLDING

}  // namespace

namespace crc32_paths {

std::uint32_t Portable(std::uint32_t crc, const unsigned char* data, std::size_t length) {
    return static_cast<std::uint32_t>(::crc32_z(crc, data, length));
}

bool FoldedAvailable() {
#if REELCRATE_CRC32_FOLDING
    static const bool available = DetectFolding();
    return available;
#else
    return false;
#endif
}

std::uint32_t Folded(std::uint32_t crc, const unsigned char* data, std::size_t length) {
#if REELCRATE_CRC32_FOLDING
    if (data && length >= kFoldMinimum) {
        const std::size_t bulk = length & ~std::size_t{15};
        crc = ~FoldBlocks(~crc, data, bulk);
        data += bulk;
        length -= bulk;
    }
#endif
    return Portable(crc, data, length);
}

}  // namespace crc32_paths

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t length) {
    if (crc32_paths::FoldedAvailable()) return crc32_paths::Folded(crc, data, length);
    return crc32_paths::Portable(crc, data, length);
}
