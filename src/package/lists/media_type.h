// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "models/media_kind.h"

// Which list a file belongs to. One rule for the file dialog's results, files dropped
// on a panel and the command line's bare files: the file name's extension, as the
// generated names take it (ExtensionOf), is one the panel's filter names, in any
// letter case. A name without an extension belongs to no list.
bool BelongsToList(const std::string& path, const std::string& filter);
bool BelongsToList(const std::string& path, MediaKind kind);
std::optional<MediaKind> KindOf(const std::string& path);

// The list's file-dialog filter text.
const char* FilterFor(MediaKind kind);
