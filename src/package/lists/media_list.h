// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// One media list: rows of two text columns (generated name, full source path) and a
// selection. Thread-safe, so the build job can read rows while the window shows them.
class CMediaList {
public:
    enum class Change { Inserted, Removed, Updated, Reset, Selection };
    // Called after every change, on the thread that made it, outside the lock.
    // row is the affected row (-1 for Reset).
    using Observer = std::function<void(Change change, int row)>;

    int GetItemCount() const;
    // Empty text for a row or column that does not exist.
    std::string GetItemText(int row, int column) const;
    // Inserts a row (column 0 = text, column 1 empty) at row (0..count); -1 when out of range.
    int InsertItem(int row, const std::string& text);
    bool SetItemText(int row, int column, const std::string& text);

    int GetSelectedCount() const;
    // First selected row from the top, -1 when none.
    int GetFirstSelectedItem() const;
    void SetItemSelected(int row, bool selected);
    bool IsItemSelected(int row) const;

    bool DeleteItem(int row);
    void DeleteAllItems();
    // Removes the rows named (any order, repeats ignored); false, and nothing removed,
    // when one does not exist.
    bool DeleteItems(std::vector<int> rows);
    // Moves count rows from row from so that the first of them ends up at row to
    // (indices of the list before the move); false when out of range.
    bool MoveItems(int from, int count, int to);

    // A row's two texts, for saving the list or taking it back (undo).
    struct Item {
        std::string name;
        std::string source;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> GetItems() const;
    // Rows of the list top to bottom that are selected.
    std::vector<int> GetSelectedItems() const;
    // Replaces every row; the rows listed in selected (indexes into items) are selected.
    void SetItems(std::vector<Item> items, const std::vector<int>& selected = {});
    // Takes the rows (any order; rows out of range are ignored) out and puts them back
    // as one block in their order, its first row at index to of the list without them
    // (clamped). They end up the selection. False when nothing changes place.
    bool MoveItems(std::vector<int> rows, int to);
    // Every selected row changes place with the unselected row above (delta -1) or
    // below (delta +1); selected rows at the end they move to stay, and those behind
    // close up. False when no row moves.
    bool ShiftSelected(int delta);

    void SetObserver(Observer observer);

private:
    struct Row {
        std::string text[2];
        bool selected = false;
    };
    void Notify(Change change, int row) const;

    mutable std::mutex m_mutex;
    std::vector<Row> m_rows;
    Observer m_observer;
};
