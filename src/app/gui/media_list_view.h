// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QTableView>

#include <vector>

class CMediaListModel;

// A media list on screen: report style with grid lines, whole rows selected, several
// at a time, never sorted. Files dropped from a file manager, rows dragged within the
// list, Alt+Up/Alt+Down, the context menu and the Delete key are passed on as
// signals; the window decides what they do. Tab leaves the list (arrows move within
// it), and it is never shorter than five rows.
class CMediaListView : public QTableView {
    Q_OBJECT
public:
    explicit CMediaListView(CMediaListModel* model, QWidget* parent = nullptr);

    // Off while a build runs: drops are not taken and the Delete key does nothing.
    void SetEditable(bool editable);
    bool IsEditable() const { return m_editable; }

signals:
    // Local paths of the dropped files, in the order the file manager gave them.
    void filesDropped(const QStringList& paths);
    void deleteRequested();
    // The selected rows one place up (-1) or down (+1).
    void moveRequested(int delta);
    // Rows dragged within the list: their first is to land at index to of the list
    // without them.
    void rowsDragged(const std::vector<int>& rows, int to);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The rows a drag of this list carries, empty for anything else.
    std::vector<int> DraggedRows(const QMimeData* mime) const;
    // Where rows dropped at pos would go, as an index of the list as it is.
    int DropRow(const QPoint& pos) const;

    bool m_editable = true;
};
