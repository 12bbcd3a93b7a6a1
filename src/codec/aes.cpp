// SPDX-License-Identifier: GPL-3.0-or-later
#include "aes.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

// Context behind the overloads that take no AES_CONTEXT. AesSetKeyText and AesSetKeyBytes without
// a context fill it, and AesSeal and AesUnseal without one read it, so its key must be set before
// those are used.
AES_CONTEXT g_aesContext;

namespace {

// Lookup tables, built once on the first key setup.
struct AesTables {
    unsigned char fsb[256];  // S-box
    unsigned char rsb[256];  // inverse S-box
    // rcon[i] holds x to the power i in the field, kept in the top byte so that it lines up with
    // the first key byte of a word.
    std::uint32_t rcon[10];
    // ft[k][b] is the MixColumns column of S-box(b) rotated right by 8k bits, so one lookup per
    // row does SubBytes and MixColumns at once.
    std::uint32_t ft[4][256];  // forward round tables
    std::uint32_t rt[4][256];  // inverse round tables
    // kt[k][b] is rt[k][fsb[b]]: the S-box cancels rt's inverse S-box, leaving InvMixColumns of
    // the raw byte, which AesSetKey needs for the decryption keys.
    std::uint32_t kt[4][256];  // InvMixColumns of a round-key byte
};

AesTables g_tables;
// call_once builds the tables exactly once, even when keys are set from several threads at the
// same time.
std::once_flag g_tablesBuilt;

inline std::uint32_t RotR(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline unsigned char RotL8(unsigned char x, int n) {
    return static_cast<unsigned char>((x << n) | (x >> (8 - n)));
}
// This multiplies by x in GF(2^8); when the top bit is set, the result is reduced with the low
// bits of the AES field polynomial.
inline unsigned char Double(unsigned char x) {
    return static_cast<unsigned char>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

void BuildTables() {
    AesTables& t = g_tables;
    // pow and log are taken to the base 3, since x ^ Double(x) is x times 3. The powers repeat
    // every 255 steps, so pow[255] is 1 again and the last pass sets log[1] to 255.
    int pow[256], log[256] = {};
    unsigned char x = 1;
    for (int i = 0; i < 256; ++i) {
        pow[i] = x;
        log[x] = i;
        x = static_cast<unsigned char>(x ^ Double(x));
    }
    x = 1;
    for (auto& rc : t.rcon) {
        rc = static_cast<std::uint32_t>(x) << 24;
        x = Double(x);
    }
    t.fsb[0x00] = 0x63;
    t.rsb[0x63] = 0x00;
    for (int i = 1; i < 256; ++i) {
        // This is the inverse of i. With log[1] = 255, i = 1 gives pow[0] = 1, and for every i the
        // index stays within 0..254.
        auto inv = static_cast<unsigned char>(pow[255 - log[i]]);
        // This is the S-box's affine step: the inverse XOR four left rotations of itself, then the
        // constant. Zero has no inverse, so it is set directly above.
        auto s = static_cast<unsigned char>(inv ^ RotL8(inv, 1) ^ RotL8(inv, 2) ^ RotL8(inv, 3) ^ RotL8(inv, 4) ^
                                            0x63);
        t.fsb[i] = s;
        t.rsb[s] = static_cast<unsigned char>(i);
    }
    // This is the field product through the logarithms. A zero factor gives zero without reading
    // log, so log[0] is never used.
    auto mul = [&](int a, int b) -> std::uint32_t {
        return (a && b) ? static_cast<std::uint32_t>(pow[(log[a] + log[b]) % 255]) : 0u;
    };
    for (int i = 0; i < 256; ++i) {
        unsigned char s = t.fsb[i];
        std::uint32_t s2 = Double(s), s3 = s2 ^ s;
        // The column is (2s, s, s, 3s) from the top byte down; rotating it gives the same column
        // for the other three rows.
        std::uint32_t w = (s2 << 24) | (static_cast<std::uint32_t>(s) << 16) | (static_cast<std::uint32_t>(s) << 8) | s3;
        t.ft[0][i] = w;
        t.ft[1][i] = RotR(w, 8);
        t.ft[2][i] = RotR(w, 16);
        t.ft[3][i] = RotR(w, 24);

        int r = t.rsb[i];
        // The InvMixColumns coefficients 14, 9, 13 and 11 are applied to the inverse S-box output.
        w = (mul(0x0E, r) << 24) | (mul(0x09, r) << 16) | (mul(0x0D, r) << 8) | mul(0x0B, r);
        t.rt[0][i] = w;
        t.rt[1][i] = RotR(w, 8);
        t.rt[2][i] = RotR(w, 16);
        t.rt[3][i] = RotR(w, 24);
    }
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i) t.kt[k][i] = t.rt[k][t.fsb[i]];
}

// This is big-endian: block byte 0 becomes the word's top byte, which is row 0 of the column.
inline std::uint32_t Load32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline void Store32(unsigned char* p, std::uint32_t w) {
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}
// It applies the S-box to each byte of the word and is used only by the key expansion.
inline std::uint32_t SubWord(std::uint32_t w) {
    const unsigned char* s = g_tables.fsb;
    return (static_cast<std::uint32_t>(s[w >> 24]) << 24) | (static_cast<std::uint32_t>(s[(w >> 16) & 0xFF]) << 16) |
           (static_cast<std::uint32_t>(s[(w >> 8) & 0xFF]) << 8) | s[w & 0xFF];
}

// One output column: the round key word XOR four table lookups, row r of the source
// taken from column a, b, c, d (ShiftRows or its inverse).
#define AES_COL(T, X, k, a, b, c, d) \
    ((k) ^ T[0][X##a >> 24] ^ T[1][(X##b >> 16) & 0xFF] ^ T[2][(X##c >> 8) & 0xFF] ^ T[3][X##d & 0xFF])
// This is the last-round form of AES_COL: S-box bytes only, with no MixColumns.
#define AES_SUB(S, X, k, a, b, c, d)                                                              \
    ((k) ^ (static_cast<std::uint32_t>(S[X##a >> 24]) << 24) ^                                    \
     (static_cast<std::uint32_t>(S[(X##b >> 16) & 0xFF]) << 16) ^                                 \
     (static_cast<std::uint32_t>(S[(X##c >> 8) & 0xFF]) << 8) ^ static_cast<std::uint32_t>(S[X##d & 0xFF]))

#define FWD_ROUND(T, Y, X, rk)                  \
    Y##0 = AES_COL(T, X, (rk)[0], 0, 1, 2, 3);  \
    Y##1 = AES_COL(T, X, (rk)[1], 1, 2, 3, 0);  \
    Y##2 = AES_COL(T, X, (rk)[2], 2, 3, 0, 1);  \
    Y##3 = AES_COL(T, X, (rk)[3], 3, 0, 1, 2)
#define FWD_LAST(S, out, X, rk)                              \
    Store32((out) + 0, AES_SUB(S, X, (rk)[0], 0, 1, 2, 3));  \
    Store32((out) + 4, AES_SUB(S, X, (rk)[1], 1, 2, 3, 0));  \
    Store32((out) + 8, AES_SUB(S, X, (rk)[2], 2, 3, 0, 1));  \
    Store32((out) + 12, AES_SUB(S, X, (rk)[3], 3, 0, 1, 2))
// Here column j takes row r from column j - r, which is inverse ShiftRows; FWD_ROUND takes row r
// from column j + r.
#define INV_ROUND(T, Y, X, rk)                  \
    Y##0 = AES_COL(T, X, (rk)[0], 0, 3, 2, 1);  \
    Y##1 = AES_COL(T, X, (rk)[1], 1, 0, 3, 2);  \
    Y##2 = AES_COL(T, X, (rk)[2], 2, 1, 0, 3);  \
    Y##3 = AES_COL(T, X, (rk)[3], 3, 2, 1, 0)
#define INV_LAST(S, out, X, rk)                              \
    Store32((out) + 0, AES_SUB(S, X, (rk)[0], 0, 3, 2, 1));  \
    Store32((out) + 4, AES_SUB(S, X, (rk)[1], 1, 0, 3, 2));  \
    Store32((out) + 8, AES_SUB(S, X, (rk)[2], 2, 1, 0, 3));  \
    Store32((out) + 12, AES_SUB(S, X, (rk)[3], 3, 2, 1, 0))

// Both directions share one shape, written out round by round.
#define AES_BLOCK(ROUND, LAST, T, S, rk, nr, input, output) \
    std::uint32_t X0, X1, X2, X3, Y0, Y1, Y2, Y3;           \
    X0 = Load32((input) + 0) ^ (rk)[0];                     \
    X1 = Load32((input) + 4) ^ (rk)[1];                     \
    X2 = Load32((input) + 8) ^ (rk)[2];                     \
    X3 = Load32((input) + 12) ^ (rk)[3];                    \
    ROUND(T, Y, X, (rk) + 4);                               \
    ROUND(T, X, Y, (rk) + 8);                               \
    ROUND(T, Y, X, (rk) + 12);                              \
    ROUND(T, X, Y, (rk) + 16);                              \
    ROUND(T, Y, X, (rk) + 20);                              \
    ROUND(T, X, Y, (rk) + 24);                              \
    ROUND(T, Y, X, (rk) + 28);                              \
    ROUND(T, X, Y, (rk) + 32);                              \
    ROUND(T, Y, X, (rk) + 36);                              \
    if ((nr) > 10) {                                        \
        ROUND(T, X, Y, (rk) + 40);                          \
        ROUND(T, Y, X, (rk) + 44);                          \
    }                                                       \
    if ((nr) > 12) {                                        \
        ROUND(T, X, Y, (rk) + 48);                          \
        ROUND(T, Y, X, (rk) + 52);                          \
    }                                                       \
    LAST(S, output, Y, (rk) + 4 * (nr))

// A range of n bytes at p overlaps one of m bytes at q.
bool Overlaps(const unsigned char* p, std::size_t n, const unsigned char* q, std::size_t m) {
    // std::less gives a total order even for pointers into unrelated buffers, where the built-in <
    // is unspecified. An empty range overlaps nothing.
    std::less<const unsigned char*> lt;
    return n && m && lt(p, q + m) && lt(q, p + n);
}

}  // namespace

int AesSetKey(AES_CONTEXT* ctx, const unsigned char* key, int nbits) {
    // The tables are built before the arguments are checked, so even a rejected call leaves them
    // ready.
    std::call_once(g_tablesBuilt, BuildTables);
    int nr;
    // The number of rounds is 10, 12 or 14 by key size. Any other size returns 1, as does a null
    // context or a null key.
    switch (nbits) {
        case 128: nr = 10; break;
        case 192: nr = 12; break;
        case 256: nr = 14; break;
        default: return 1;
    }
    if (!ctx || !key) return 1;
    const AesTables& t = g_tables;
    std::uint32_t* rk = ctx->erk;
    const int nk = nbits / 32;
    // There are 44, 52 or 60 round-key words for 128-, 192- and 256-bit keys.
    const int total = 4 * (nr + 1);
    for (int i = 0; i < nk; ++i) rk[i] = Load32(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        std::uint32_t w = rk[i - 1];
        // Every nk-th word is rotated one byte, sent through the S-box and XORed with a round
        // constant. For 128 bits that happens at words 4, 8, up to 40, using rcon[0] through
        // rcon[9].
        if (i % nk == 0)
            w = SubWord((w << 8) | (w >> 24)) ^ t.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            w = SubWord(w);
        rk[i] = rk[i - nk] ^ w;
    }

    // The decryption keys are in reverse round order for the equivalent inverse cipher. Every
    // middle round key passes through InvMixColumns by way of kt, so AesDecryptBlock runs the same
    // round shape as encryption.
    std::uint32_t* dk = ctx->drk;
    for (int j = 0; j < 4; ++j) dk[j] = rk[4 * nr + j];
    for (int round = nr - 1, o = 4; round >= 1; --round, o += 4) {
        for (int j = 0; j < 4; ++j) {
            std::uint32_t w = rk[4 * round + j];
            dk[o + j] = t.kt[0][w >> 24] ^ t.kt[1][(w >> 16) & 0xFF] ^ t.kt[2][(w >> 8) & 0xFF] ^ t.kt[3][w & 0xFF];
        }
    }
    for (int j = 0; j < 4; ++j) dk[4 * nr + j] = rk[j];
    ctx->nr = nr;
    return 0;
}

void AesEncryptBlock(const AES_CONTEXT* ctx, const unsigned char input[16], unsigned char output[16]) {
    const auto& T = g_tables.ft;
    const unsigned char* S = g_tables.fsb;
    // AES_BLOCK runs 9 full rounds, 11 for 192-bit keys and 13 for 256-bit keys. Each count is
    // odd, so the last full round always leaves the state in Y, which LAST reads.
    AES_BLOCK(FWD_ROUND, FWD_LAST, T, S, ctx->erk, ctx->nr, input, output);
}

void AesDecryptBlock(const AES_CONTEXT* ctx, const unsigned char input[16], unsigned char output[16]) {
    const auto& T = g_tables.rt;
    const unsigned char* S = g_tables.rsb;
    AES_BLOCK(INV_ROUND, INV_LAST, T, S, ctx->drk, ctx->nr, input, output);
}

int AesCbcEncrypt(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output,
                  unsigned char iv[16]) {
    // The call returns 0 for a null context or iv, or for a null buffer when there is a whole
    // block; otherwise it returns 1. Bytes past the last whole block are neither read nor written.
    if (!ctx || !iv || (length >= 16 && (!input || !output))) return 0;
    for (int done = 0; length - done >= 16; done += 16) {
        unsigned char block[16];
        for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(input[done + i] ^ iv[i]);
        // Each cipher block is written into iv, so iv ends as the last cipher block and a later
        // call continues the chain. The input is read before the output is written, so both may be
        // one buffer.
        AesEncryptBlock(ctx, block, iv);
        std::memcpy(output + done, iv, 16);
    }
    return 1;
}

int AesCbcDecrypt(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output,
                  unsigned char iv[16]) {
    if (!ctx || !iv || (length >= 16 && (!input || !output))) return 0;
    for (int done = 0; length - done >= 16; done += 16) {
        // Keep the cipher block first: output may be the input buffer.
        unsigned char cipher[16], plain[16];
        std::memcpy(cipher, input + done, 16);
        AesDecryptBlock(ctx, cipher, plain);
        for (int i = 0; i < 16; ++i) output[done + i] = static_cast<unsigned char>(plain[i] ^ iv[i]);
        // The saved cipher block becomes the next iv; after the call iv holds the last input
        // block, ready for a following call.
        std::memcpy(iv, cipher, 16);
    }
    return 1;
}

int AesCbcDecryptWithKey(const unsigned char* input, int length, unsigned char* output, const unsigned char key[16],
                         unsigned char iv[16]) {
    // The key is set up for this call only, and its size is fixed at 128 bits.
    AES_CONTEXT ctx;
    if (AesSetKey(&ctx, key, 128) != 0) return 0;
    return AesCbcDecrypt(&ctx, input, length, output, iv);
}

int AesSetKeyText(const char* key, int nbits) { return AesSetKeyText(&g_aesContext, key, nbits); }

int AesSetKeyText(AES_CONTEXT* ctx, const char* key, int nbits) {
    if (!key) return 1;
    std::size_t n = std::strlen(key);
    // Texts longer than kAesKeyTextMax bytes are refused with 1.
    if (n > kAesKeyTextMax) return 1;
    // The key is the text's bytes, completed with zero bytes.
    unsigned char buffer[kAesKeyTextMax] = {};
    std::memcpy(buffer, key, n);
    return AesSetKey(ctx, buffer, nbits);
}

int AesSetKeyBytes(const unsigned char* key, int nbits) { return AesSetKey(&g_aesContext, key, nbits); }

int AesSeal(const unsigned char* input, int length, unsigned char* output) {
    return AesSeal(&g_aesContext, input, length, output);
}

int AesSeal(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output) {
    if (!ctx || !input || !output || length < 0) return -1;
    // The length is rounded up to whole blocks: 20 bytes seal to 32 with 12 fill bytes, and 0
    // bytes seal to nothing, leaving output untouched. output needs room for the rounded size.
    const std::size_t sealed = (static_cast<std::size_t>(length) + 15) / 16 * 16;
    // The overlap test covers the whole rounded output, not only length bytes; sealing in place
    // returns -1.
    if (input == output || Overlaps(input, static_cast<std::size_t>(length), output, sealed)) return -1;
    for (std::size_t done = 0; done < sealed; done += 16) {
        unsigned char block[16];
        std::size_t take = std::min<std::size_t>(16, static_cast<std::size_t>(length) - done);
        std::memcpy(block, input + done, take);
        // Each block is encrypted on its own, without chaining; the last block is filled with '*'.
        std::memset(block + take, '*', 16 - take);
        AesEncryptBlock(ctx, block, output + done);
    }
    return 0;
}

int AesUnseal(const unsigned char* input, int length, unsigned char* output) {
    return AesUnseal(&g_aesContext, input, length, output);
}

int AesUnseal(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output) {
    if (!ctx || !input || !output || length < 0) return -1;
    const auto len = static_cast<std::size_t>(length);
    if (input == output || Overlaps(input, len, output, len)) return -1;
    std::vector<unsigned char> work(len);
    for (std::size_t done = 0; done < len; done += 16) {
        // A trailing partial block is filled with zero bytes before decryption, and only take
        // bytes of its result are kept.
        unsigned char block[16] = {}, plain[16];
        std::size_t take = std::min<std::size_t>(16, len - done);
        std::memcpy(block, input + done, take);
        AesDecryptBlock(ctx, block, plain);
        std::memcpy(work.data() + done, plain, take);
    }
    // The fill starts at the first '*'; the search ends at the first zero byte.
    std::size_t result = len;
    // For example, "abc" sealed gives "abc" and then 13 '*', so the scan stops at index 3 and 3
    // bytes are copied. When a zero byte or the end comes before any '*', result stays len and
    // every byte is copied.
    for (std::size_t i = 0; i < len && work[i] != 0; ++i) {
        if (work[i] == '*') {
            result = i;
            break;
        }
    }
    // Only the bytes before the fill reach output; the return value is 0 in both cases and does
    // not carry the length.
    if (result) std::memcpy(output, work.data(), result);
    return 0;
}
