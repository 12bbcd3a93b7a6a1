/*
 * Picks a path's panel by its extension: Videos when the video filter names it, else Pictures when
 * the picture filter does, else None.
 */
#include "dialog/media_type.h"

#include "dialog/filter_text.h"
#include "dialog/media_name.h"
#include "dialog/packager_dlg.h"

bool BelongsToList(const std::string& path, const std::string& filter) {
    return FilterNamesExtension(filter, ExtensionOf(path));
}

MediaPanel PanelFor(const std::string& path) {
    if (BelongsToList(path, CPackagerDlg::kVideoFilter)) return MediaPanel::Videos;
    if (BelongsToList(path, CPackagerDlg::kPictureFilter)) return MediaPanel::Pictures;
    return MediaPanel::None;
}
