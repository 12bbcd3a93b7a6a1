// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_list_view.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include "media_list_model.h"
#include "ui_translations.h"

namespace {

QStringList LocalPaths(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

CMediaListView::CMediaListView(CMediaListModel* model, QWidget* parent) : QTableView(parent) {
    setModel(model);
    setSelectionModel(model->selectionModel());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);  // keep both ends of long paths readable
    setTabKeyNavigation(false);  // Tab goes to the next widget, not the next cell
    // Files come in from file managers; rows are dragged within the list.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    // Rows tall enough for the thumbnail beside the name.
    const int thumb = CMediaListModel::kThumbnailHeight;
    setIconSize(QSize(thumb, thumb));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 6, thumb + 4));

    // The name column fits its (blank-padded) heading, the information column a
    // typical finding with its icon; the path column takes the rest.
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    // Header styles trim the blanks, so measure the heading (and a typical name) here.
    const QFontMetrics metrics = header->fontMetrics();
    const int heading = metrics.horizontalAdvance(Tr(CMediaListModel::kNameHeading));
    const int name = fontMetrics().horizontalAdvance(QStringLiteral("TavroPicture00.png")) + thumb + 6;
    header->resizeSection(0, std::max({heading, name, header->sectionSizeHint(0)}) + 16);
    const int info = fontMetrics().horizontalAdvance(QString::fromUtf8("1080×1920 H.264 00:00:30"));
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    header->resizeSection(CMediaListModel::kInfoColumn, info + icon + 16);

    // The name column and the start of a path at the least (the rest scrolls), so that
    // both lists fit a 1024 pixel wide screen; five rows in view, with room for the
    // heading, a horizontal scroll bar and the frame.
    const int path = fontMetrics().horizontalAdvance(QLatin1Char('x')) * 10;
    setMinimumWidth(header->sectionSize(0) + path);
    setMinimumHeight(2 * frameWidth() + header->sizeHint().height() + 5 * verticalHeader()->defaultSectionSize() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void CMediaListView::SetEditable(bool editable) {
    m_editable = editable;
    setAcceptDrops(editable);
    viewport()->setAcceptDrops(editable);
}

void CMediaListView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        // An empty list has nothing to delete and nothing to say about it.
        if (m_editable && model()->rowCount() > 0) emit deleteRequested();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && event->modifiers() == Qt::AltModifier) {
        if (model()->rowCount() > 0) emit moveRequested(key == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

std::vector<int> CMediaListView::DraggedRows(const QMimeData* mime) const {
    const auto* list = qobject_cast<const CMediaListModel*>(model());
    return list != nullptr ? list->RowsIn(mime) : std::vector<int>{};
}

int CMediaListView::DropRow(const QPoint& pos) const {
    const QModelIndex at = indexAt(pos);
    if (!at.isValid()) return model()->rowCount();
    const QRect cell = visualRect(at);
    return pos.y() < cell.center().y() ? at.row() : at.row() + 1;
}

void CMediaListView::contextMenuEvent(QContextMenuEvent* event) {
    if (model()->rowCount() == 0) return;
    QMenu menu(this);
    QAction* up = menu.addAction(Tr(kMoveUpText));
    up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    QAction* down = menu.addAction(Tr(kMoveDownText));
    down->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    menu.addSeparator();
    QAction* remove = menu.addAction(Tr(kDeleteRowsText));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    const bool any = selectionModel()->hasSelection();
    for (QAction* action : {up, down, remove}) action->setEnabled(m_editable && any);
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == up) emit moveRequested(-1);
    if (chosen == down) emit moveRequested(1);
    if (chosen == remove) emit deleteRequested();
}

void CMediaListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_editable || (LocalPaths(event->mimeData()).isEmpty() && DraggedRows(event->mimeData()).empty()))
        return event->ignore();
    event->acceptProposedAction();
}

void CMediaListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_editable) return event->ignore();
    if (!DraggedRows(event->mimeData()).empty()) {
        // The base class draws the line where the rows would land.
        QTableView::dragMoveEvent(event);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (LocalPaths(event->mimeData()).isEmpty()) return event->ignore();
    event->acceptProposedAction();
}

void CMediaListView::dropEvent(QDropEvent* event) {
    const std::vector<int> rows = DraggedRows(event->mimeData());
    if (!rows.empty()) {
        // Copy, not move, for the drag's sake: the rows change place through the window,
        // and the view must not remove them afterwards.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (!m_editable) return;
        const int target = DropRow(event->position().toPoint());
        const int before = int(std::count_if(rows.begin(), rows.end(), [target](int row) { return row < target; }));
        const int to = target - before;
        QMetaObject::invokeMethod(this, [this, rows, to] { emit rowsDragged(rows, to); }, Qt::QueuedConnection);
        return;
    }
    const QStringList paths = LocalPaths(event->mimeData());
    if (!m_editable || paths.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    // Finish the drop first: the window may answer with a message box, which must not
    // hold the file manager's drag open.
    QMetaObject::invokeMethod(this, [this, paths] { emit filesDropped(paths); },
                              Qt::QueuedConnection);
}
