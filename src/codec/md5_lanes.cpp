// SPDX-License-Identifier: GPL-3.0-or-later
#include "md5_lanes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Runs MD5 compression for three digests at once, one per 32-bit lane of 128-bit registers, over
// `blocks` consecutive 64-byte blocks of each input. Each inputs[i] must hold at least 64 * blocks
// bytes. The state stays in registers across all blocks and is written back to states[0..2] only
// at the end.
__attribute__((target("avx512f,avx512vl"))) void Md5BlocksVector(std::uint32_t* const* states,
                                                                 const unsigned char* const* inputs,
                                                                 std::size_t blocks) {
    // Lane i of each register is digest i; the fourth lane repeats the first and is
    // thrown away.
    auto column = [&](std::size_t state) {
        // _mm_set_epi32 lists lanes from highest to lowest, so lane 0 gets states[0], lane 1
        // states[1], lane 2 states[2], and lane 3 a copy of states[0].
        return _mm_set_epi32(static_cast<int>(states[0][state]), static_cast<int>(states[2][state]),
                             static_cast<int>(states[1][state]), static_cast<int>(states[0][state]));
    };
    __m128i a = column(0), b = column(1), c = column(2), d = column(3);
    // With blocks equal to zero the loop is skipped, and each state is stored back unchanged.
    for (std::size_t block = 0; block < blocks; ++block) {
        // Four words of each lane at a time, turned so that register w holds word w of
        // every lane.
        __m128i x[16];
        // Transposes one 16-byte quarter (words 4q to 4q+3) of each lane's block. With r0 =
        // A0..A3, r1 = B0..B3 and r2 = C0..C3, lo01 is A0 B0 A1 B1 and lo20 is C0 A0 C1 A1. Their
        // low halves then give x[4q] = A0 B0 C0 A0. The unaligned loads read words little-endian,
        // which is the byte order MD5 uses.
        for (int q = 0; q < 4; ++q) {
            auto load = [&](int lane) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(inputs[lane] + 64 * block + 16 * q));
            };
            const __m128i r0 = load(0), r1 = load(1), r2 = load(2);
            const __m128i lo01 = _mm_unpacklo_epi32(r0, r1), hi01 = _mm_unpackhi_epi32(r0, r1);
            const __m128i lo20 = _mm_unpacklo_epi32(r2, r0), hi20 = _mm_unpackhi_epi32(r2, r0);
            x[4 * q + 0] = _mm_unpacklo_epi64(lo01, lo20);
            x[4 * q + 1] = _mm_unpackhi_epi64(lo01, lo20);
            x[4 * q + 2] = _mm_unpacklo_epi64(hi01, hi20);
            x[4 * q + 3] = _mm_unpackhi_epi64(hi01, hi20);
        }
        // Keeps the chaining values from before the block, because MD5 adds them back after all 64
        // steps.
        const __m128i a0 = a, b0 = b, c0 = c, d0 = d;
        // One step: the round function is one three-input logic operation, and the
        // message word and constant go in before it, off the chain through b.
#define RC_MD5_STEP(logic, a, b, c, d, w, s, k)                                          \
    a = _mm_add_epi32(a, _mm_add_epi32(x[w], _mm_set1_epi32(static_cast<int>(k))));     \
    a = _mm_add_epi32(a, _mm_ternarylogic_epi32(b, c, d, logic));                        \
    a = _mm_add_epi32(_mm_rol_epi32(a, s), b);
        // Round one, words 0 to 15 in order. 0xca is the ternary-logic table for b ? c : d, bit by
        // bit.
        RC_MD5_STEP(0xca, a, b, c, d, 0, 7, 0xd76aa478);
        RC_MD5_STEP(0xca, d, a, b, c, 1, 12, 0xe8c7b756);
        RC_MD5_STEP(0xca, c, d, a, b, 2, 17, 0x242070db);
        RC_MD5_STEP(0xca, b, c, d, a, 3, 22, 0xc1bdceee);
        RC_MD5_STEP(0xca, a, b, c, d, 4, 7, 0xf57c0faf);
        RC_MD5_STEP(0xca, d, a, b, c, 5, 12, 0x4787c62a);
        RC_MD5_STEP(0xca, c, d, a, b, 6, 17, 0xa8304613);
        RC_MD5_STEP(0xca, b, c, d, a, 7, 22, 0xfd469501);
        RC_MD5_STEP(0xca, a, b, c, d, 8, 7, 0x698098d8);
        RC_MD5_STEP(0xca, d, a, b, c, 9, 12, 0x8b44f7af);
        RC_MD5_STEP(0xca, c, d, a, b, 10, 17, 0xffff5bb1);
        RC_MD5_STEP(0xca, b, c, d, a, 11, 22, 0x895cd7be);
        RC_MD5_STEP(0xca, a, b, c, d, 12, 7, 0x6b901122);
        RC_MD5_STEP(0xca, d, a, b, c, 13, 12, 0xfd987193);
        RC_MD5_STEP(0xca, c, d, a, b, 14, 17, 0xa679438e);
        RC_MD5_STEP(0xca, b, c, d, a, 15, 22, 0x49b40821);
        // Round two. 0xe4 is the table for d ? b : c, with the word index stepping by 5 from 1,
        // modulo 16.
        RC_MD5_STEP(0xe4, a, b, c, d, 1, 5, 0xf61e2562);
        RC_MD5_STEP(0xe4, d, a, b, c, 6, 9, 0xc040b340);
        RC_MD5_STEP(0xe4, c, d, a, b, 11, 14, 0x265e5a51);
        RC_MD5_STEP(0xe4, b, c, d, a, 0, 20, 0xe9b6c7aa);
        RC_MD5_STEP(0xe4, a, b, c, d, 5, 5, 0xd62f105d);
        RC_MD5_STEP(0xe4, d, a, b, c, 10, 9, 0x02441453);
        RC_MD5_STEP(0xe4, c, d, a, b, 15, 14, 0xd8a1e681);
        RC_MD5_STEP(0xe4, b, c, d, a, 4, 20, 0xe7d3fbc8);
        RC_MD5_STEP(0xe4, a, b, c, d, 9, 5, 0x21e1cde6);
        RC_MD5_STEP(0xe4, d, a, b, c, 14, 9, 0xc33707d6);
        RC_MD5_STEP(0xe4, c, d, a, b, 3, 14, 0xf4d50d87);
        RC_MD5_STEP(0xe4, b, c, d, a, 8, 20, 0x455a14ed);
        RC_MD5_STEP(0xe4, a, b, c, d, 13, 5, 0xa9e3e905);
        RC_MD5_STEP(0xe4, d, a, b, c, 2, 9, 0xfcefa3f8);
        RC_MD5_STEP(0xe4, c, d, a, b, 7, 14, 0x676f02d9);
        RC_MD5_STEP(0xe4, b, c, d, a, 12, 20, 0x8d2a4c8a);
        // Round three. 0x96 is the table for b ^ c ^ d, with the word index stepping by 3 from 5.
        RC_MD5_STEP(0x96, a, b, c, d, 5, 4, 0xfffa3942);
        RC_MD5_STEP(0x96, d, a, b, c, 8, 11, 0x8771f681);
        RC_MD5_STEP(0x96, c, d, a, b, 11, 16, 0x6d9d6122);
        RC_MD5_STEP(0x96, b, c, d, a, 14, 23, 0xfde5380c);
        RC_MD5_STEP(0x96, a, b, c, d, 1, 4, 0xa4beea44);
        RC_MD5_STEP(0x96, d, a, b, c, 4, 11, 0x4bdecfa9);
        RC_MD5_STEP(0x96, c, d, a, b, 7, 16, 0xf6bb4b60);
        RC_MD5_STEP(0x96, b, c, d, a, 10, 23, 0xbebfbc70);
        RC_MD5_STEP(0x96, a, b, c, d, 13, 4, 0x289b7ec6);
        RC_MD5_STEP(0x96, d, a, b, c, 0, 11, 0xeaa127fa);
        RC_MD5_STEP(0x96, c, d, a, b, 3, 16, 0xd4ef3085);
        RC_MD5_STEP(0x96, b, c, d, a, 6, 23, 0x04881d05);
        RC_MD5_STEP(0x96, a, b, c, d, 9, 4, 0xd9d4d039);
        RC_MD5_STEP(0x96, d, a, b, c, 12, 11, 0xe6db99e5);
        RC_MD5_STEP(0x96, c, d, a, b, 15, 16, 0x1fa27cf8);
        RC_MD5_STEP(0x96, b, c, d, a, 2, 23, 0xc4ac5665);
        // Round four. 0x39 is the table for c ^ (b | ~d), with the word index stepping by 7 from
        // 0.
        RC_MD5_STEP(0x39, a, b, c, d, 0, 6, 0xf4292244);
        RC_MD5_STEP(0x39, d, a, b, c, 7, 10, 0x432aff97);
        RC_MD5_STEP(0x39, c, d, a, b, 14, 15, 0xab9423a7);
        RC_MD5_STEP(0x39, b, c, d, a, 5, 21, 0xfc93a039);
        RC_MD5_STEP(0x39, a, b, c, d, 12, 6, 0x655b59c3);
        RC_MD5_STEP(0x39, d, a, b, c, 3, 10, 0x8f0ccc92);
        RC_MD5_STEP(0x39, c, d, a, b, 10, 15, 0xffeff47d);
        RC_MD5_STEP(0x39, b, c, d, a, 1, 21, 0x85845dd1);
        RC_MD5_STEP(0x39, a, b, c, d, 8, 6, 0x6fa87e4f);
        RC_MD5_STEP(0x39, d, a, b, c, 15, 10, 0xfe2ce6e0);
        RC_MD5_STEP(0x39, c, d, a, b, 6, 15, 0xa3014314);
        RC_MD5_STEP(0x39, b, c, d, a, 13, 21, 0x4e0811a1);
        RC_MD5_STEP(0x39, a, b, c, d, 4, 6, 0xf7537e82);
        RC_MD5_STEP(0x39, d, a, b, c, 11, 10, 0xbd3af235);
        RC_MD5_STEP(0x39, c, d, a, b, 2, 15, 0x2ad7d2bb);
        RC_MD5_STEP(0x39, b, c, d, a, 9, 21, 0xeb86d391);
#undef RC_MD5_STEP
        // The feed-forward: each lane adds its own pre-block value lane-wise, so the three digests
        // never mix.
        a = _mm_add_epi32(a, a0);
        b = _mm_add_epi32(b, b0);
        c = _mm_add_epi32(c, c0);
        d = _mm_add_epi32(d, d0);
    }
    // Lane 3, the duplicate of lane 0, is discarded here; only lanes 0 to 2 go back to their
    // digests.
    const __m128i rows[4] = {a, b, c, d};
    for (int s = 0; s < 4; ++s) {
        alignas(16) std::uint32_t lanes[4];
        // The aligned store is valid because lanes is declared alignas(16).
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), rows[s]);
        for (int l = 0; l < 3; ++l) states[l][s] = lanes[l];
    }
}

// The processor check runs once, on the first call, and its result is cached in a function-local
// static. Both feature bits are needed: the 128-bit forms of ternary logic and rotate require
// AVX-512VL on top of AVX-512F.
bool VectorUsable() {
    static const bool usable = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return usable;
}

}  // namespace

// Returns false before touching states or inputs, so the caller can fall back to its own
// per-digest path with the state intact.
bool Md5ThreeBlocksSideBySide(std::uint32_t* const* states, const unsigned char* const* inputs, std::size_t blocks,
                              bool allowVector) {
    if (!allowVector || !VectorUsable()) return false;
    Md5BlocksVector(states, inputs, blocks);
    return true;
}

#else

// On non-x86 builds there is no vector path, and every call reports false so the caller always
// takes its own route.
bool Md5ThreeBlocksSideBySide(std::uint32_t* const*, const unsigned char* const*, std::size_t, bool) {
    return false;
}

#endif
