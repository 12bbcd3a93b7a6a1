#pragma once

#include <string>

// Which list a file belongs to. One rule for the file dialog's results, files dropped
// on a panel and the command line's bare files: the file name's extension, as the
// generated names take it (ExtensionOf), is one the panel's filter names, in any
// letter case. A name without an extension belongs to no list.
enum class MediaPanel { None, Videos, Pictures };

bool BelongsToList(const std::string& path, const std::string& filter);
MediaPanel PanelFor(const std::string& path);
