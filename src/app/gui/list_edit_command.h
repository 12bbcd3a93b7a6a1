// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include <QString>
#include <QUndoCommand>

#include "lists/media_list.h"

// One change of a media list as an undo step: the rows and selection before and after.
// Made after the change was done, so its first redo does nothing.
class CListEditCommand : public QUndoCommand {
public:
    struct State {
        std::vector<CMediaList::Item> items;
        std::vector<int> selected;
    };
    static State Take(const CMediaList& list) { return {list.GetItems(), list.GetSelectedItems()}; }

    CListEditCommand(CMediaList& list, State before, State after, const QString& text)
        : QUndoCommand(text), m_list(list), m_before(std::move(before)), m_after(std::move(after)) {}

    void undo() override { m_list.SetItems(m_before.items, m_before.selected); }
    void redo() override {
        if (m_done) {
            m_done = false;
            return;
        }
        m_list.SetItems(m_after.items, m_after.selected);
    }

private:
    CMediaList& m_list;
    State m_before;
    State m_after;
    bool m_done = true;  // the change is in place when the step is pushed
};
