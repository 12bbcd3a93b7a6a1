#include "media_list_model.h"

#include <QFile>
#include <QThread>

#include <utility>

namespace {

// Rows hold file names as bytes; show them the way the file system decodes them.
QString ToDisplay(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

}  // namespace

CMediaListModel::CMediaListModel(CMediaList& list, QObject* parent)
    : QAbstractTableModel(parent),
      m_list(list),
      m_selection(new QItemSelectionModel(this, this)) {
    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
            &CMediaListModel::PushSelection);
    m_list.SetObserver([this](CMediaList::Change change, int row) {
        if (QThread::currentThread() == thread()) {
            OnListChanged(change, row);
        } else {
            // Another thread changed the list: views may only hear of it here.
            QMetaObject::invokeMethod(this, [this] { Resync(); }, Qt::QueuedConnection);
        }
    });
    Resync();
}

CMediaListModel::~CMediaListModel() { m_list.SetObserver(nullptr); }

int CMediaListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CMediaListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant CMediaListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= 2) return {};
    const auto& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row[std::size_t(index.column())];
    case Qt::ToolTipRole:  // the full path, which a narrow column cuts short
        return row[1];
    default:
        return {};
    }
}

QVariant CMediaListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        if (section == 0) return QString::fromUtf8(kNameHeading);
        if (section == 1) return QString::fromUtf8(kPathHeading);
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags CMediaListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CMediaListModel::OnListChanged(CMediaList::Change change, int row) {
    using Change = CMediaList::Change;
    const int rows = rowCount();
    const bool rowKnown = row >= 0 && row < rows;
    switch (change) {
    case Change::Inserted:
        if (row < 0 || row > rows || m_list.GetItemCount() != rows + 1) return Resync();
        beginInsertRows({}, row, row);
        m_rows.insert(m_rows.begin() + row, std::array<QString, 2>{});
        ReadRow(row);
        endInsertRows();
        PullSelection(row);
        return;
    case Change::Removed: {
        if (!rowKnown || m_list.GetItemCount() != rows - 1) return Resync();
        const bool wasSyncing = std::exchange(m_syncing, true);
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        m_syncing = wasSyncing;
        return;
    }
    case Change::Updated:
        if (!rowKnown) return Resync();
        ReadRow(row);
        emit dataChanged(index(row, 0), index(row, 1));
        return;
    case Change::Selection:
        if (!rowKnown) return Resync();
        PullSelection(row);
        return;
    case Change::Reset:
        return Resync();
    }
}

void CMediaListModel::Resync() {
    const bool wasSyncing = std::exchange(m_syncing, true);
    beginResetModel();
    m_rows.assign(std::size_t(m_list.GetItemCount()), {});
    for (int row = 0; row < rowCount(); ++row) ReadRow(row);
    endResetModel();
    m_selection->clearSelection();
    m_syncing = wasSyncing;
    for (int row = 0; row < rowCount(); ++row) PullSelection(row);
}

void CMediaListModel::ReadRow(int row) {
    for (int column = 0; column < 2; ++column)
        m_rows[std::size_t(row)][std::size_t(column)] = ToDisplay(m_list.GetItemText(row, column));
}

void CMediaListModel::PullSelection(int row) {
    if (m_syncing) return;
    const QModelIndex cell = index(row, 0);
    const bool wanted = m_list.IsItemSelected(row);
    if (m_selection->isRowSelected(row) == wanted) return;
    m_syncing = true;
    m_selection->select(cell, (wanted ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                  QItemSelectionModel::Rows);
    m_syncing = false;
}

void CMediaListModel::PushSelection(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
    if (m_syncing) return;
    m_syncing = true;
    for (const auto* ranges : {&selected, &deselected}) {
        for (const QItemSelectionRange& range : *ranges) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                const bool selectedNow = m_selection->isSelected(index(row, 0));
                if (m_list.IsItemSelected(row) != selectedNow) m_list.SetItemSelected(row, selectedNow);
            }
        }
    }
    m_syncing = false;
}
