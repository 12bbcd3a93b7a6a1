// SPDX-License-Identifier: GPL-3.0-or-later
#include "lists/media_type.h"

#include "texts/texts.h"
#include "lists/filter_text.h"
#include "lists/media_name.h"

// A path with no extension gives an empty one, which FilterNamesExtension refuses.
bool BelongsToList(const std::string& path, const std::string& filter) {
    return FilterNamesExtension(filter, ExtensionOf(path));
}

bool BelongsToList(const std::string& path, MediaKind kind) { return BelongsToList(path, FilterFor(kind)); }

// Video is tried first, so an extension both filters name counts as video.
std::optional<MediaKind> KindOf(const std::string& path) {
    if (BelongsToList(path, MediaKind::Video)) return MediaKind::Video;
    if (BelongsToList(path, MediaKind::Picture)) return MediaKind::Picture;
    return std::nullopt;
}

const char* FilterFor(MediaKind kind) { return kind == MediaKind::Video ? kVideoFilter : kPictureFilter; }
