#pragma once

#include <array>
#include <vector>

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QString>

#include "dialog/media_list.h"

// Shows a CMediaList in a Qt view. The list stays the one source of rows and of the
// selection (the delete handlers read it there); the model mirrors both ways: list
// changes become model signals, view selection changes go back into the list.
class CMediaListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CMediaListModel(CMediaList& list, QObject* parent = nullptr);
    ~CMediaListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The selection a view must use so that it stays in step with the list.
    QItemSelectionModel* selectionModel() const { return m_selection; }

    // Column headings; the blanks widen the name column as on the original window.
    static constexpr const char* kNameHeading = "文件名             ";
    static constexpr const char* kPathHeading = "全路径文件名";

private:
    void OnListChanged(CMediaList::Change change, int row);
    void Resync();
    void PullSelection(int row);
    void ReadRow(int row);
    void PushSelection(const QItemSelection& selected, const QItemSelection& deselected);

    CMediaList& m_list;
    QItemSelectionModel* m_selection;
    // The rows as last announced to views. Views read this copy, so what they see
    // between a change's begin and end signals is the state before it.
    std::vector<std::array<QString, 2>> m_rows;
    bool m_syncing = false;  // set while mirroring, so the two sides do not echo
};
