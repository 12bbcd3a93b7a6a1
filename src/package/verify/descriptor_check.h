// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "models/device_model.h"
#include "verify/fault_log.h"

// What the bundle shows of one model's package, for its descriptor.
struct PackageFacts {
    bool read = false;  // the whole package was read from the bundle
    std::string md5;    // upper case
    std::uint64_t size = 0;
};

// Checks a descriptor's text: the [Package] section with its twelve keys in order,
// its model's values, the package's MD5 and Size, and the sealed password.
void CheckDescriptor(const std::string& text, const DeviceModel& model, const PackageFacts& package,
                     const std::string& where, CFaultLog& log);

// The password sealed in a descriptor, opened with the packaging key: the plain bytes
// up to the '*' fill. False when the sealed length is not whole blocks.
bool UnsealPassword(const std::string& sealed, std::string& password);
