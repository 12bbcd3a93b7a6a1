// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <string>

#include "convert/av_handles.h"
#include "result.h"

// Opens path for decoding: the format is told by the content alone and must be one of
// the video containers or picture formats the probe opens; only the file itself is
// read (no playlists, no other protocols). Reading stops soon after cancel is set.
Result<InputPtr> OpenMediaInput(const std::string& path, const std::atomic<bool>& cancel);

// The library's text of an error code.
std::string AvErrorText(int error);

// A failure whose reason is the library's: "<text>: <library's reason>", text being a
// marked operator text shown in the operator's language.
Failure AvFailure(const std::string& path, const char* text, int error);
