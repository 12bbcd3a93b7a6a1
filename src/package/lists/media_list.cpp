// SPDX-License-Identifier: GPL-3.0-or-later
#include "lists/media_list.h"

#include <algorithm>

int CMediaList::GetItemCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_rows.size());
}

// The text is copied out while the lock is held; only columns 0 and 1 exist.
std::string CMediaList::GetItemText(int row, int column) const {
    std::lock_guard lock(m_mutex);
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column > 1) return {};
    return m_rows[row].text[column];
}

// The observer is told after the lock's scope ends: std::mutex is not recursive, so an observer
// reading the list inside the lock would deadlock.
int CMediaList::InsertItem(int row, const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        if (row < 0 || row > static_cast<int>(m_rows.size())) return -1;
        Row added;
        added.text[0] = text;
        m_rows.insert(m_rows.begin() + row, std::move(added));
    }
    Notify(Change::Inserted, row);
    return row;
}

bool CMediaList::SetItemText(int row, int column, const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column > 1) return false;
        m_rows[row].text[column] = text;
    }
    Notify(Change::Updated, row);
    return true;
}

int CMediaList::GetSelectedCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.selected; }));
}

int CMediaList::GetFirstSelectedItem() const {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.selected; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

void CMediaList::SetItemSelected(int row, bool selected) {
    {
        std::lock_guard lock(m_mutex);
        if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
        // Setting the state a row already has sends no notification.
        if (m_rows[row].selected == selected) return;
        m_rows[row].selected = selected;
    }
    Notify(Change::Selection, row);
}

bool CMediaList::IsItemSelected(int row) const {
    std::lock_guard lock(m_mutex);
    return row >= 0 && row < static_cast<int>(m_rows.size()) && m_rows[row].selected;
}

bool CMediaList::DeleteItem(int row) {
    {
        std::lock_guard lock(m_mutex);
        if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
        m_rows.erase(m_rows.begin() + row);
    }
    Notify(Change::Removed, row);
    return true;
}

// Each DeleteItem sends its own Removed. Example: {3, 1, 3} becomes {1, 3}; row 3 goes first, then
// row 1, whose index the first deletion did not touch.
bool CMediaList::DeleteItems(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    {
        std::lock_guard lock(m_mutex);
        if (!rows.empty() && (rows.front() < 0 || rows.back() >= static_cast<int>(m_rows.size()))) return false;
    }
    // Bottom up, so the rows still to go keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) DeleteItem(*it);
    return true;
}

bool CMediaList::MoveItems(int from, int count, int to) {
    {
        std::lock_guard lock(m_mutex);
        const int size = static_cast<int>(m_rows.size());
        // to is bounded so the block fits after the rows before it: with 5 rows, from 0, count 2,
        // to 3, the three remaining rows take the block at their end, landing it at rows 3 and 4.
        if (count <= 0 || from < 0 || from + count > size || to < 0 || to + count > size) return false;
        if (from == to) return true;
        // The block is copied out before the erase, which invalidates iterators into m_rows.
        std::vector<Row> moved(m_rows.begin() + from, m_rows.begin() + from + count);
        m_rows.erase(m_rows.begin() + from, m_rows.begin() + from + count);
        m_rows.insert(m_rows.begin() + to, moved.begin(), moved.end());
    }
    // Reset rather than per-row changes, since every row between from and to shifts.
    Notify(Change::Reset, -1);
    return true;
}

void CMediaList::DeleteAllItems() {
    {
        std::lock_guard lock(m_mutex);
        m_rows.clear();
    }
    Notify(Change::Reset, -1);
}

std::vector<CMediaList::Item> CMediaList::GetItems() const {
    std::lock_guard lock(m_mutex);
    std::vector<Item> items;
    items.reserve(m_rows.size());
    // Items carry only the two texts; selection is read separately with GetSelectedItems.
    for (const Row& row : m_rows) items.push_back({row.text[0], row.text[1]});
    return items;
}

std::vector<int> CMediaList::GetSelectedItems() const {
    std::lock_guard lock(m_mutex);
    std::vector<int> selected;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected) selected.push_back(static_cast<int>(i));
    return selected;
}

void CMediaList::SetItems(std::vector<Item> items, const std::vector<int>& selected) {
    {
        std::lock_guard lock(m_mutex);
        m_rows.clear();
        m_rows.reserve(items.size());
        for (Item& item : items) {
            Row row;
            row.text[0] = std::move(item.name);
            row.text[1] = std::move(item.source);
            m_rows.push_back(std::move(row));
        }
        // Selected indices outside the new rows are skipped silently.
        for (int row : selected)
            if (row >= 0 && row < static_cast<int>(m_rows.size())) m_rows[row].selected = true;
    }
    Notify(Change::Reset, -1);
}

bool CMediaList::MoveItems(std::vector<int> rows, int to) {
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        const int count = static_cast<int>(m_rows.size());
        // Filtering, sorting and removing repeats happen under the lock, against the row count at
        // that moment.
        std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        if (rows.empty()) return false;
        std::vector<Row> moved, rest;
        std::size_t next = 0;
        // One pass splits the rows into the block and the rest, each in its old order, and
        // rewrites selection so that only the block ends selected.
        for (int i = 0; i < count; ++i) {
            Row& row = m_rows[static_cast<std::size_t>(i)];
            const bool taken = next < rows.size() && rows[next] == i;
            if (taken) ++next;
            row.selected = taken;
            (taken ? moved : rest).push_back(std::move(row));
        }
        // to indexes the list without the block: with 6 rows and 2 moved, a to of 9 becomes 4, the
        // end.
        to = std::clamp(to, 0, static_cast<int>(rest.size()));
        // A block put back where it was has not moved (its selection may have changed).
        changed = to != rows.front() || rows.back() - rows.front() + 1 != static_cast<int>(rows.size());
        rest.insert(rest.begin() + to, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
        m_rows = std::move(rest);
    }
    // Reset is sent even when nothing moved, since the selection may have changed.
    Notify(Change::Reset, -1);
    return changed;
}

bool CMediaList::ShiftSelected(int delta) {
    if (delta != -1 && delta != 1) return false;
    bool moved = false;
    {
        std::lock_guard lock(m_mutex);
        const int count = static_cast<int>(m_rows.size());
        // Walk from the end the rows move towards, so a block moves as one.
        for (int k = 0; k < count; ++k) {
            // Example, selected {1, 2} and delta -1: row 1 swaps with 0, then row 2 swaps with the
            // now unselected row 1, so the block ends at {0, 1}; with {0, 1} selected nothing can
            // move.
            const int i = delta < 0 ? k : count - 1 - k;
            const int j = i + delta;
            if (j < 0 || j >= count) continue;
            if (m_rows[i].selected && !m_rows[j].selected) {
                std::swap(m_rows[i], m_rows[j]);
                moved = true;
            }
        }
    }
    if (moved) Notify(Change::Reset, -1);
    return moved;
}

void CMediaList::SetObserver(Observer observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

// The observer is copied under the lock and called outside it, so it may call back into the list.
void CMediaList::Notify(Change change, int row) const {
    Observer observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_observer;
    }
    if (observer) observer(change, row);
}
