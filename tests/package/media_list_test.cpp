// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/media_list.h"

namespace {

// A list of one-letter rows ("a" named TavroVideo0.mp4 ...), some of them selected.
void Fill(CMediaList& list, const std::string& letters, const std::string& selected = {}) {
    // Row i gets the generated name TavroVideo<i>.mp4 in column 0 and its letter as the source in
    // column 1. A row is selected when its letter appears in selected, so Fill(list, "abc", "c")
    // gives rows a, b and c with row 2 selected.
    std::vector<CMediaList::Item> items;
    std::vector<int> chosen;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        items.push_back({"TavroVideo" + std::to_string(i) + ".mp4", std::string(1, letters[i])});
        if (selected.find(letters[i]) != std::string::npos) chosen.push_back(static_cast<int>(i));
    }
    list.SetItems(items, chosen);
}

// The sources top to bottom, selected ones in capitals.
std::string Order(const CMediaList& list) {
    std::string order;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        // Column 1 holds the source letter, and selected rows are upper-cased, so rows abcde with
        // c selected read "abCde".
        const char c = list.GetItemText(row, 1)[0];
        order += list.IsItemSelected(row) ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return order;
}

// One ShiftSelected case: the starting rows, the letters selected, the step, the expected order
// and the expected return value.
struct Shift {
    const char* rows;
    const char* selected;
    int delta;
    const char* after;
    bool moved;
};

class ShiftTable : public ::testing::TestWithParam<Shift> {};

TEST_P(ShiftTable, MovesTheSelectionTogether) {
    const Shift& c = GetParam();
    CMediaList list;
    Fill(list, c.rows, c.selected);
    EXPECT_EQ(list.ShiftSelected(c.delta), c.moved);
    EXPECT_EQ(Order(list), c.after);
}

// In the "ade" case a is already at the top and stays, while d and e each step up past c, giving
// AbDEc and true. A call that moves nothing returns false and leaves the order as it was.
INSTANTIATE_TEST_SUITE_P(Cases, ShiftTable,
                         ::testing::Values(Shift{"abcde", "c", -1, "aCbde", true},
                                           Shift{"abcde", "c", +1, "abdCe", true},
                                           Shift{"abcde", "bc", -1, "BCade", true},
                                           Shift{"abcde", "bd", +1, "acBeD", true},
                                           Shift{"abcde", "ab", -1, "ABcde", false},  // at the top already
                                           Shift{"abcde", "ade", -1, "AbDEc", true},  // the top one stays
                                           Shift{"abcde", "e", +1, "abcdE", false},
                                           Shift{"abcde", "", -1, "abcde", false},
                                           Shift{"", "", 1, "", false}));

// One MoveItems case: the starting rows, the row indices to move, the target index, the expected
// order and the expected return value.
struct Move {
    const char* rows;
    std::vector<int> moved;
    int to;
    const char* after;
    bool changed;
};

class MoveTable : public ::testing::TestWithParam<Move> {};

TEST_P(MoveTable, PutsTheRowsBackAsOneBlock) {
    const Move& c = GetParam();
    CMediaList list;
    Fill(list, c.rows);
    EXPECT_EQ(list.MoveItems(c.moved, c.to), c.changed);
    EXPECT_EQ(Order(list), c.after);
}

// Moved rows come out selected and keep their list order, whatever order the indices are given in.
// Duplicate and out-of-range indices drop out, and a target past the end puts the block last, so
// {1, 1, 9, -1} to 99 gives acdeB.
INSTANTIATE_TEST_SUITE_P(Cases, MoveTable,
                         ::testing::Values(Move{"abcde", {3}, 0, "Dabce", true},
                                           Move{"abcde", {0}, 4, "bcdeA", true},
                                           Move{"abcde", {4, 1}, 1, "aBEcd", true},   // any order, listed order kept
                                           Move{"abcde", {1, 2}, 1, "aBCde", false},  // back where it was
                                           Move{"abcde", {1, 1, 9, -1}, 99, "acdeB", true},
                                           Move{"abcde", {}, 0, "abcde", false}));

// Names travel with their rows: a moved row keeps the name it was given.
TEST(MediaList, RowsKeepTheirNamesWhenTheyMove) {
    CMediaList list;
    Fill(list, "abc", "c");
    ASSERT_TRUE(list.ShiftSelected(-1));
    ASSERT_TRUE(list.ShiftSelected(-1));
    const std::vector<CMediaList::Item> expected{
        {"TavroVideo2.mp4", "c"}, {"TavroVideo0.mp4", "a"}, {"TavroVideo1.mp4", "b"}};
    EXPECT_EQ(list.GetItems(), expected);
    EXPECT_EQ(list.GetSelectedItems(), std::vector<int>{0});
}

}  // namespace
