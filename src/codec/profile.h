// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// INI-style profile files: one value written per call (load, edit, rewrite).
// Values are byte strings of explicit length and may hold any byte.

// 1 written, 0 failed (the old file is left whole). The file is replaced through a
// temporary file beside it. A missing file is created; one that exists but cannot be
// read is never overwritten. Names the syntax cannot hold (section with ']' or a line
// end; key empty, with '=' or a line end, or starting with ';', '[' or white space)
// are refused, and so is any write that ProfileReadString would not find again at its
// place with its bytes (the whole value when it holds no line end).
int ProfileWriteValue(const char* section, const char* key, const void* value, int length, const char* path);
// 1 written, 0 failed.
int ProfileWriteInt(const char* section, const char* key, int value, const char* path);
// 1 found, 0 not found (the default, if any, is copied). output holds at most capacity - 1 bytes and a NUL.
int ProfileReadString(const char* section, const char* key, char* output, int capacity, const char* def,
                      const char* path);
int ProfileReadInt(const char* section, const char* key, int def, const char* path);

// offsets: section name start, body start, key start, key end, value start, value end; -1 when not found.
int ProfileFindKey(const char* section, const char* key, const char* content, long length, long offsets[6]);
