// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the MD5 compression of three digests over `blocks` 64-byte blocks each, the
// three in the lanes of one vector register where the processor has 512-bit vector
// logic (each step's round function is then one instruction). states[i] is digest i's
// four state words, inputs[i] its blocks. False, with nothing done, where the
// processor lacks it or allowVector is false; the caller then runs its own.
bool Md5ThreeBlocksSideBySide(std::uint32_t* const* states, const unsigned char* const* inputs, std::size_t blocks,
                              bool allowVector = true);
