#pragma once

#include <cstdint>

// AES (FIPS-197) for 128-, 192- and 256-bit keys, table driven, and the password
// seal: ECB over '*'-filled blocks under the process-wide key g_aesContext.
struct AES_CONTEXT {
    std::uint32_t erk[64];  // encryption round keys
    std::uint32_t drk[64];  // decryption round keys (equivalent inverse cipher)
    int nr;                 // rounds: 10, 12 or 14
};

extern AES_CONTEXT g_aesContext;

// 0 done, 1 key size not 128, 192 or 256 (context unchanged).
int AesSetKey(AES_CONTEXT* ctx, const unsigned char* key, int nbits);
void AesEncryptBlock(const AES_CONTEXT* ctx, const unsigned char input[16], unsigned char output[16]);
void AesDecryptBlock(const AES_CONTEXT* ctx, const unsigned char input[16], unsigned char output[16]);
// CBC over length / 16 whole blocks; iv is updated in place. Always 1.
int AesCbcEncrypt(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output,
                  unsigned char iv[16]);
int AesCbcDecrypt(const AES_CONTEXT* ctx, const unsigned char* input, int length, unsigned char* output,
                  unsigned char iv[16]);
int AesCbcDecryptWithKey(const unsigned char* input, int length, unsigned char* output,
                         const unsigned char key[16], unsigned char iv[16]);

// Set g_aesContext from a text's bytes (zero-filled) or from raw bytes.
int AesSetKeyText(const char* key, int nbits);
int AesSetKeyBytes(const unsigned char* key, int nbits);

// Output of AesSeal has room for length rounded up to 16; of AesUnseal for length.
// 0 done, -1 refused.
int AesSeal(const unsigned char* input, int length, unsigned char* output);
int AesUnseal(const unsigned char* input, int length, unsigned char* output);
