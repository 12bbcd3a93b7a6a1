// SPDX-License-Identifier: GPL-3.0-or-later
#include "md5.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>

#include "file.h"
#include "md5_lanes.h"

namespace {

// Final's padding: 0x80 then zeros. 64 bytes cover the longest pad, which Final needs when the
// buffer holds exactly 56 bytes.
constexpr unsigned char kPadding[64] = {0x80};

// Every shift used by the steps is between 4 and 23, so both shifts stay below 32.
inline std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The message word and constant go in first: they do not wait for b, the value
// that the previous step has just produced.
#define MD5_STEP(f, a, b, c, d, x, s, ac)   \
    (a) += (x) + (std::uint32_t)(ac);       \
    (a) += f((b), (c), (d));                \
    (a) = RotateLeft((a), (s)) + (b)

// G's two terms share no bits, so they can be added one at a time, the one without b
// ahead of it.
#define MD5_STEP_G(a, b, c, d, x, s, ac)                       \
    (a) += (x) + (std::uint32_t)(ac) + ((c) & ~(d));           \
    (a) += (b) & (d);                                          \
    (a) = RotateLeft((a), (s)) + (b)

// F takes y's bit where x is 1 and z's where x is 0, written with one operation fewer than (x & y)
// | (~x & z). G is written out inside MD5_STEP_G.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// Read size of the file digest: large enough that system calls cost little next to
// the compression function, fixed so memory does not grow with the file.
constexpr std::size_t kFileChunk = 64 * 1024;

}  // namespace

// Shared by every instance and read with a relaxed load in UpdateEach. A change applies to later
// calls, not to one already running.
std::atomic<bool> CMD5::s_vectorLanes{true};

void CMD5::UseVectorLanes(bool use) { s_vectorLanes = use; }

CMD5::CMD5() { Init(); }

// m_count is the message length in bits, low word then high word; m_state starts from MD5's fixed
// initial words.
void CMD5::Init() {
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_count[0] = m_count[1] = 0;
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
}

// index is the number of bytes already buffered, taken before Count changes it. The buffer is
// topped up to 64 and hashed, whole blocks are hashed straight from input, and the rest is kept.
// For example, with index 60 and length 70: 4 bytes complete the buffer, input[4..67] is one
// block, and 2 bytes stay at m_buffer[0].
void CMD5::Update(const unsigned char* input, std::uint32_t length) {
    std::uint32_t index = (m_count[0] >> 3) & 0x3F;
    Count(length);
    std::uint32_t part = 64 - index;
    std::uint32_t i = 0;
    if (length >= part) {
        std::memcpy(&m_buffer[index], input, part);
        Transform(m_buffer);
        for (i = part; i + 63 < length; i += 64) Transform(&input[i]);
        index = 0;
    }
    if (length > i) std::memcpy(&m_buffer[index], &input[i], length - i);
}

// The bit count is encoded before padding because the padding Updates advance m_count. padLen
// brings the fill to 56 mod 64: index 10 pads 46 bytes, index 60 pads 60 (120 = 64 + 56). The 8
// length bytes then close the last block. The state is consumed, so hashing again needs Init.
std::string CMD5::Final() {
    unsigned char bits[8];
    Encode(bits, m_count, 8);
    std::uint32_t index = (m_count[0] >> 3) & 0x3f;
    std::uint32_t padLen = (index < 56) ? (56 - index) : (120 - index);
    Update(kPadding, padLen);
    Update(bits, 8);
    unsigned char digest[16];
    Encode(digest, m_state, 16);

    // Two lowercase hex digits per byte, high nibble first; MD5ToUpper gives the capital form.
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return text;
}

// The block becomes 16 little-endian words. Four rounds of 16 steps follow, each line moving the
// update to the next of a, d, c, b, and the result is added onto the state.
void CMD5::Transform(const unsigned char block[64]) {
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], x[16];
    Decode(x, block, 64);

    // Round 1 takes words 0 to 15 in order, with shifts 7, 12, 17 and 22.
    MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2 starts at word 1 and steps by 5 mod 16; G here is (b & d) | (c & ~d).
    MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3 starts at word 5 and steps by 3 mod 16.
    MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4 starts at word 0 and steps by 7 mod 16.
    MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    // The feed-forward: the block's result is added to the chaining state, not put in its place.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

// Three blocks, one of each digest, step by step side by side: each step of one digest
// waits on the step before, so three chains keep the processor busy where one leaves
// it waiting.
void CMD5::TransformEach(CMD5* const* digests, const unsigned char* const* blocks) {
    // digests and blocks must each hold three entries; UpdateEach calls this only when it has
    // exactly three digests.
    constexpr int kLanes = 3;
    std::uint32_t a[kLanes], b[kLanes], c[kLanes], d[kLanes], x[kLanes][16];
    for (int l = 0; l < kLanes; ++l) {
        a[l] = digests[l]->m_state[0];
        b[l] = digests[l]->m_state[1];
        c[l] = digests[l]->m_state[2];
        d[l] = digests[l]->m_state[3];
        Decode(x[l], blocks[l], 64);
    }
#define EACH(step) \
    _Pragma("GCC unroll 3") for (int l = 0; l < kLanes; ++l) { step; }
    // The same steps, words, shifts and constants as Transform, in the same order, per lane.
    EACH(MD5_STEP(F, a[l], b[l], c[l], d[l], x[l][0], 7, 0xd76aa478));
    EACH(MD5_STEP(F, d[l], a[l], b[l], c[l], x[l][1], 12, 0xe8c7b756));
    EACH(MD5_STEP(F, c[l], d[l], a[l], b[l], x[l][2], 17, 0x242070db));
    EACH(MD5_STEP(F, b[l], c[l], d[l], a[l], x[l][3], 22, 0xc1bdceee));
    EACH(MD5_STEP(F, a[l], b[l], c[l], d[l], x[l][4], 7, 0xf57c0faf));
    EACH(MD5_STEP(F, d[l], a[l], b[l], c[l], x[l][5], 12, 0x4787c62a));
    EACH(MD5_STEP(F, c[l], d[l], a[l], b[l], x[l][6], 17, 0xa8304613));
    EACH(MD5_STEP(F, b[l], c[l], d[l], a[l], x[l][7], 22, 0xfd469501));
    EACH(MD5_STEP(F, a[l], b[l], c[l], d[l], x[l][8], 7, 0x698098d8));
    EACH(MD5_STEP(F, d[l], a[l], b[l], c[l], x[l][9], 12, 0x8b44f7af));
    EACH(MD5_STEP(F, c[l], d[l], a[l], b[l], x[l][10], 17, 0xffff5bb1));
    EACH(MD5_STEP(F, b[l], c[l], d[l], a[l], x[l][11], 22, 0x895cd7be));
    EACH(MD5_STEP(F, a[l], b[l], c[l], d[l], x[l][12], 7, 0x6b901122));
    EACH(MD5_STEP(F, d[l], a[l], b[l], c[l], x[l][13], 12, 0xfd987193));
    EACH(MD5_STEP(F, c[l], d[l], a[l], b[l], x[l][14], 17, 0xa679438e));
    EACH(MD5_STEP(F, b[l], c[l], d[l], a[l], x[l][15], 22, 0x49b40821));
    EACH(MD5_STEP_G(a[l], b[l], c[l], d[l], x[l][1], 5, 0xf61e2562));
    EACH(MD5_STEP_G(d[l], a[l], b[l], c[l], x[l][6], 9, 0xc040b340));
    EACH(MD5_STEP_G(c[l], d[l], a[l], b[l], x[l][11], 14, 0x265e5a51));
    EACH(MD5_STEP_G(b[l], c[l], d[l], a[l], x[l][0], 20, 0xe9b6c7aa));
    EACH(MD5_STEP_G(a[l], b[l], c[l], d[l], x[l][5], 5, 0xd62f105d));
    EACH(MD5_STEP_G(d[l], a[l], b[l], c[l], x[l][10], 9, 0x02441453));
    EACH(MD5_STEP_G(c[l], d[l], a[l], b[l], x[l][15], 14, 0xd8a1e681));
    EACH(MD5_STEP_G(b[l], c[l], d[l], a[l], x[l][4], 20, 0xe7d3fbc8));
    EACH(MD5_STEP_G(a[l], b[l], c[l], d[l], x[l][9], 5, 0x21e1cde6));
    EACH(MD5_STEP_G(d[l], a[l], b[l], c[l], x[l][14], 9, 0xc33707d6));
    EACH(MD5_STEP_G(c[l], d[l], a[l], b[l], x[l][3], 14, 0xf4d50d87));
    EACH(MD5_STEP_G(b[l], c[l], d[l], a[l], x[l][8], 20, 0x455a14ed));
    EACH(MD5_STEP_G(a[l], b[l], c[l], d[l], x[l][13], 5, 0xa9e3e905));
    EACH(MD5_STEP_G(d[l], a[l], b[l], c[l], x[l][2], 9, 0xfcefa3f8));
    EACH(MD5_STEP_G(c[l], d[l], a[l], b[l], x[l][7], 14, 0x676f02d9));
    EACH(MD5_STEP_G(b[l], c[l], d[l], a[l], x[l][12], 20, 0x8d2a4c8a));
    EACH(MD5_STEP(H, a[l], b[l], c[l], d[l], x[l][5], 4, 0xfffa3942));
    EACH(MD5_STEP(H, d[l], a[l], b[l], c[l], x[l][8], 11, 0x8771f681));
    EACH(MD5_STEP(H, c[l], d[l], a[l], b[l], x[l][11], 16, 0x6d9d6122));
    EACH(MD5_STEP(H, b[l], c[l], d[l], a[l], x[l][14], 23, 0xfde5380c));
    EACH(MD5_STEP(H, a[l], b[l], c[l], d[l], x[l][1], 4, 0xa4beea44));
    EACH(MD5_STEP(H, d[l], a[l], b[l], c[l], x[l][4], 11, 0x4bdecfa9));
    EACH(MD5_STEP(H, c[l], d[l], a[l], b[l], x[l][7], 16, 0xf6bb4b60));
    EACH(MD5_STEP(H, b[l], c[l], d[l], a[l], x[l][10], 23, 0xbebfbc70));
    EACH(MD5_STEP(H, a[l], b[l], c[l], d[l], x[l][13], 4, 0x289b7ec6));
    EACH(MD5_STEP(H, d[l], a[l], b[l], c[l], x[l][0], 11, 0xeaa127fa));
    EACH(MD5_STEP(H, c[l], d[l], a[l], b[l], x[l][3], 16, 0xd4ef3085));
    EACH(MD5_STEP(H, b[l], c[l], d[l], a[l], x[l][6], 23, 0x04881d05));
    EACH(MD5_STEP(H, a[l], b[l], c[l], d[l], x[l][9], 4, 0xd9d4d039));
    EACH(MD5_STEP(H, d[l], a[l], b[l], c[l], x[l][12], 11, 0xe6db99e5));
    EACH(MD5_STEP(H, c[l], d[l], a[l], b[l], x[l][15], 16, 0x1fa27cf8));
    EACH(MD5_STEP(H, b[l], c[l], d[l], a[l], x[l][2], 23, 0xc4ac5665));
    EACH(MD5_STEP(I, a[l], b[l], c[l], d[l], x[l][0], 6, 0xf4292244));
    EACH(MD5_STEP(I, d[l], a[l], b[l], c[l], x[l][7], 10, 0x432aff97));
    EACH(MD5_STEP(I, c[l], d[l], a[l], b[l], x[l][14], 15, 0xab9423a7));
    EACH(MD5_STEP(I, b[l], c[l], d[l], a[l], x[l][5], 21, 0xfc93a039));
    EACH(MD5_STEP(I, a[l], b[l], c[l], d[l], x[l][12], 6, 0x655b59c3));
    EACH(MD5_STEP(I, d[l], a[l], b[l], c[l], x[l][3], 10, 0x8f0ccc92));
    EACH(MD5_STEP(I, c[l], d[l], a[l], b[l], x[l][10], 15, 0xffeff47d));
    EACH(MD5_STEP(I, b[l], c[l], d[l], a[l], x[l][1], 21, 0x85845dd1));
    EACH(MD5_STEP(I, a[l], b[l], c[l], d[l], x[l][8], 6, 0x6fa87e4f));
    EACH(MD5_STEP(I, d[l], a[l], b[l], c[l], x[l][15], 10, 0xfe2ce6e0));
    EACH(MD5_STEP(I, c[l], d[l], a[l], b[l], x[l][6], 15, 0xa3014314));
    EACH(MD5_STEP(I, b[l], c[l], d[l], a[l], x[l][13], 21, 0x4e0811a1));
    EACH(MD5_STEP(I, a[l], b[l], c[l], d[l], x[l][4], 6, 0xf7537e82));
    EACH(MD5_STEP(I, d[l], a[l], b[l], c[l], x[l][11], 10, 0xbd3af235));
    EACH(MD5_STEP(I, c[l], d[l], a[l], b[l], x[l][2], 15, 0x2ad7d2bb));
    EACH(MD5_STEP(I, b[l], c[l], d[l], a[l], x[l][9], 21, 0xeb86d391));
#undef EACH
    // The same feed-forward as Transform, per digest.
    for (int l = 0; l < kLanes; ++l) {
        digests[l]->m_state[0] += a[l];
        digests[l]->m_state[1] += b[l];
        digests[l]->m_state[2] += c[l];
        digests[l]->m_state[3] += d[l];
    }
}

// Blocks can go side by side only when exactly three digests have the same buffer fill, because
// only then do block boundaries fall at the same input offsets. Every input has the same length.
// Any other case is updated one digest at a time.
void CMD5::UpdateEach(CMD5* const* digests, const unsigned char* const* inputs, std::size_t count,
                      std::uint32_t length) {
    bool together = count == 3;
    const std::uint32_t index = together ? (digests[0]->m_count[0] >> 3) & 0x3F : 0;
    for (std::size_t i = 1; i < count && together; ++i) together = ((digests[i]->m_count[0] >> 3) & 0x3F) == index;
    if (!together) {
        for (std::size_t i = 0; i < count; ++i) digests[i]->Update(inputs[i], length);
        return;
    }
    // Up to a block boundary one by one, then whole blocks together, then the rest.
    const std::uint32_t head = index == 0 ? 0 : std::min<std::uint32_t>(length, 64 - index);
    // head tops each buffer up to a block boundary. For example, with index 20 and length 200:
    // head is 44, blocks is 2, done is 172, and 28 bytes stay buffered. When length is below 64 -
    // index, head takes all of it and blocks is 0.
    for (std::size_t i = 0; i < 3; ++i) digests[i]->Update(inputs[i], head);
    const std::uint32_t blocks = (length - head) / 64;
    std::uint32_t* states[3] = {digests[0]->m_state, digests[1]->m_state, digests[2]->m_state};
    const unsigned char* starts[3] = {inputs[0] + head, inputs[1] + head, inputs[2] + head};
    // Md5ThreeBlocksSideBySide updates the states in place. When it reports false, the same blocks
    // go through TransformEach here instead.
    if (!Md5ThreeBlocksSideBySide(states, starts, blocks, s_vectorLanes.load(std::memory_order_relaxed))) {
        for (std::uint32_t k = 0; k < blocks; ++k) {
            const unsigned char* block[3] = {starts[0] + 64 * k, starts[1] + 64 * k, starts[2] + 64 * k};
            TransformEach(digests, block);
        }
    }
    // The offset into every input where whole-block hashing stopped.
    const std::uint32_t done = head + 64 * blocks;
    for (std::size_t i = 0; i < 3; ++i) {
        // The whole blocks never passed through Update, so their length is counted here. Without
        // this, Final would encode a wrong length.
        digests[i]->Count(64 * blocks);
        digests[i]->Update(inputs[i] + done, length - done);
    }
}

// Adds length * 8 bits. A low word smaller than the addend after adding means it wrapped, which
// carries 1; length >> 29 supplies the bits of length * 8 above 32. For example, length 0x20000000
// adds 0 to the low word and 1 to the high word, which is exactly 2^32 bits.
void CMD5::Count(std::uint32_t length) {
    if ((m_count[0] += length << 3) < (length << 3)) m_count[1]++;
    m_count[1] += length >> 29;
}

// Words to bytes, least significant byte first; length counts bytes and must be a multiple of 4.
void CMD5::Encode(unsigned char* output, const std::uint32_t* input, std::uint32_t length) {
    for (std::uint32_t i = 0, j = 0; j < length; ++i, j += 4) {
        output[j] = static_cast<unsigned char>(input[i] & 0xff);
        output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xff);
        output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xff);
        output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xff);
    }
}

// Bytes to words, least significant byte first, the inverse of Encode.
void CMD5::Decode(std::uint32_t* output, const unsigned char* input, std::uint32_t length) {
    for (std::uint32_t i = 0, j = 0; j < length; ++i, j += 4)
        output[i] = static_cast<std::uint32_t>(input[j]) | (static_cast<std::uint32_t>(input[j + 1]) << 8) |
                    (static_cast<std::uint32_t>(input[j + 2]) << 16) |
                    (static_cast<std::uint32_t>(input[j + 3]) << 24);
}

// The fadvise call only hints sequential read-ahead for the whole file; its result is not checked
// and does not affect the digest.
std::string MD5File(const std::string& path) {
    CFile file(path, CFile::modeRead);
    ::posix_fadvise(file.Handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return MD5OfFile(file);
}

// Reads until Read returns 0. Each read is at most kFileChunk, so n always fits the 32-bit length
// Update takes.
std::string MD5OfFile(CFile& file) {
    auto buffer = std::make_unique<unsigned char[]>(kFileChunk);
    CMD5 md5;
    for (;;) {
        std::size_t n = file.Read(buffer.get(), kFileChunk);
        if (n == 0) break;
        md5.Update(buffer.get(), static_cast<std::uint32_t>(n));
    }
    return md5.Final();
}

std::string MD5Buffer(const void* data, std::size_t length) {
    CMD5 md5;
    auto* p = static_cast<const unsigned char*>(data);
    // Update takes a 32-bit length: feed larger blocks in pieces.
    while (length > 0) {
        // Pieces of 1 GiB. Update keeps partial blocks across calls, so the piece size does not
        // change the digest. A length of 0 skips the loop and gives the digest of the empty
        // message.
        std::uint32_t piece = length > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(length);
        md5.Update(p, piece);
        p += piece;
        length -= piece;
    }
    return md5.Final();
}

// Only a to f change; the digits and the length of the text stay as they are.
std::string MD5ToUpper(std::string digest) {
    for (auto& c : digest)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return digest;
}
