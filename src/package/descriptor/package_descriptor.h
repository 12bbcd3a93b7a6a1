// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "result.h"

// Writes the descriptor of one model's package to path, from scratch: what the package
// is (name, size, date, digest, model) and the package password sealed with AES-128.
// md5 is the package's digest (upper case). Fails (path, the operator's text and errno;
// no step) when the password cannot be sealed or the file cannot be written.
Result<void> WriteDescriptorFile(const std::string& model, const std::string& path, const std::string& md5,
                         std::uint64_t size, std::time_t when, bool utc = false);
