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
