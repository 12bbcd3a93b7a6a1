// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// A byte count as the operator reads it: "1.5 GiB", "320 MiB", "12 KiB", "512 字节".
std::string HumanSize(std::uint64_t bytes);

// printf-style formatting of an operator text into a string.
std::string Format(const char* format, const std::string& a, const std::string& b = {}, const std::string& c = {});

// An operator text about a file or folder: "text：path".
std::string AtPath(const std::string& text, const std::string& path);
