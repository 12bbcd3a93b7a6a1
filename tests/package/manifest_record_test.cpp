// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "archive/manifest_record.h"
#include "archive/xml_save.h"

namespace {

// The manifest written piece by piece has the bytes of the whole document printed at
// once, for names that need escaping, bytes beyond ASCII and records without a date
// or size.
TEST(ManifestRecordTest, PiecesPrintAsTheWholeDocument) {
    const std::vector<ManifestRecord> records = {
        {"Policy2.xml", "/mnt/media/", "D41D8CD98F00B204E9800998ECF8427E", "1.0.0", 1700000000, 372, true},
        {"TavroVideo0.a&b\"<c>'d", "/mnt/media/", "900150983CD24FB0D6963F7D28E17F72", "1.0.0", 0, 0, true},
        {"sub/TavroPicture1.\xE8\xA7\x86\xE9\xA2\x91", "/mnt/media/", "C3FCD3D76192E4007DFB496CCA67E13B", "1.0.0",
         1700000001, 5000000000ull, false},
        {"TavroPicture2.png", "/mnt/media/", "F96B697D7CB7938D525A2F31AAF161D0", "1.0.0", std::nullopt, std::nullopt,
         true},
    };
    auto whole = NewManifest();
    std::string pieces = ManifestHeadBytes();
    for (const auto& r : records) {
        AppendRecord(*whole, r);
        pieces += ManifestRecordBytes(r);
    }
    std::string expected;
    ASSERT_TRUE(XmlDocumentBytes(*whole, expected));
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(pieces.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<File Name=\"Policy2.xml\"", 0), 0u) << pieces;
}

}  // namespace
