#include <gtest/gtest.h>

#include "dialog/filter_text.h"
#include "dialog/packager_dlg.h"

namespace {

TEST(FilterText, PanelsParseIntoOneEntryWithTheirPatterns) {
    auto videos = ParseFilter(CPackagerDlg::kVideoFilter);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].description, "所有视频(*.wmv *.mp4 *.avi *.mkv *.flv)");
    EXPECT_EQ(videos[0].patterns, (std::vector<std::string>{"*.wmv", "*.mp4", "*.avi", "*.mkv", "*.flv"}));
    auto pictures = ParseFilter(CPackagerDlg::kPictureFilter);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].patterns.back(), "*.tif");  // no trailing ';' in this one
}

TEST(FilterText, NamesExtensionsInAnyLetterCaseOnly) {
    struct Case {
        const char* filter;
        const char* extension;
        bool named;
    };
    const Case cases[] = {
        {CPackagerDlg::kVideoFilter, "mp4", true},    {CPackagerDlg::kVideoFilter, "MKV", true},
        {CPackagerDlg::kVideoFilter, "png", false},   {CPackagerDlg::kVideoFilter, "", false},
        {CPackagerDlg::kVideoFilter, "mp", false},    {CPackagerDlg::kPictureFilter, "Tif", true},
        {CPackagerDlg::kPictureFilter, "jpeg", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterNamesExtension(c.filter, c.extension), c.named) << c.extension;
}

}  // namespace
