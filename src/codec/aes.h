// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// AES (FIPS-197) for 128-, 192- and 256-bit keys, table driven, and the password
// seal: ECB over '*'-filled blocks under the process-wide key g_aesContext.
struct AES_CONTEXT {
    std::uint32_t erk[64];  // encryption round keys
    std::uint32_t drk[64];  // decryption round keys (equivalent inverse cipher)
    int nr;                 // rounds: 10, 12 or 14
};

extern AES_CONTEXT g_aesContext;

// 0 done, 1 key size not 128, 192 or 256 or a null argument (context unchanged).
int AesSetKey(AES_CONTEXT* ctx, const unsigned char* key, int nbits);
void AesEncryptBlock(const AES_CONTEXT* ctx, const unsigned char input[16], unsigned char output[16]);
void AesDecryptBlock(const AES_CONTEXT* ctx, const unsigned char input[16], unsigned char output[16]);
// CBC over length / 16 whole blocks (output may be the input); iv is updated in
// place. 1 done, 0 refused (a null argument).
int AesCbcEncrypt(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output,
                  unsigned char iv[16]);
int AesCbcDecrypt(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output,
                  unsigned char iv[16]);
int AesCbcDecryptWithKey(const unsigned char* input, int length, unsigned char* output,
                         const unsigned char key[16], unsigned char iv[16]);

// Longest key text AesSetKeyText takes.
inline constexpr std::size_t kAesKeyTextMax = 512;

// Set g_aesContext from a text's bytes (completed with zero bytes) or from raw bytes.
// 0 done; 1 refused (key size not 128, 192 or 256, a text longer than kAesKeyTextMax,
// or null), g_aesContext unchanged.
int AesSetKeyText(const char* key, int nbits);
int AesSetKeyBytes(const unsigned char* key, int nbits);
// The same for a context of the caller's (no shared state: any thread).
int AesSetKeyText(AES_CONTEXT* ctx, const char* key, int nbits);

// ECB under g_aesContext; the last partial block is filled with '*'. Output of AesSeal
// has room for length rounded up to 16; of AesUnseal for length (the result is cut at
// the first '*' before any zero byte). 0 done, -1 refused (null, negative length,
// overlapping buffers).
int AesSeal(const unsigned char* input, int length, unsigned char* output);
int AesUnseal(const unsigned char* input, int length, unsigned char* output);
// The same under a context of the caller's.
int AesSeal(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output);
int AesUnseal(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output);
