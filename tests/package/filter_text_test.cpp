// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "lists/filter_text.h"
#include "support/pack_driver.h"

namespace {

// Each panel filter constant parses into a single entry whose description keeps the full label
// text, parenthesised pattern list included.
TEST(FilterText, PanelsParseIntoOneEntryWithTheirPatterns) {
    auto videos = ParseFilter(kVideoFilter);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].description, "所有视频(*.wmv *.mp4 *.avi *.mkv *.flv)");
    EXPECT_EQ(videos[0].patterns, (std::vector<std::string>{"*.wmv", "*.mp4", "*.avi", "*.mkv", "*.flv"}));
    auto pictures = ParseFilter(kPictureFilter);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].patterns.back(), "*.tif");  // no trailing ';' in this one
}

TEST(FilterText, NamesExtensionsInAnyLetterCaseOnly) {
    struct Case {
        const char* filter;
        const char* extension;
        bool named;
    };
    // The cases expect "MKV" and "Tif" to match regardless of letter case, "mp" not to match as a
    // mere prefix of "mp4", and an empty extension never to match.
    const Case cases[] = {
        {kVideoFilter, "mp4", true},    {kVideoFilter, "MKV", true},
        {kVideoFilter, "png", false},   {kVideoFilter, "", false},
        {kVideoFilter, "mp", false},    {kPictureFilter, "Tif", true},
        {kPictureFilter, "jpeg", false},
    };
    // Streaming the extension labels which case failed.
    for (const auto& c : cases) EXPECT_EQ(FilterNamesExtension(c.filter, c.extension), c.named) << c.extension;
}

}  // namespace
