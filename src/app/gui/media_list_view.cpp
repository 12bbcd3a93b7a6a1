#include "media_list_view.h"

#include <algorithm>

#include <QDropEvent>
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
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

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
    const int name = fontMetrics().horizontalAdvance(QStringLiteral("TavroPicture00.png"));
    header->resizeSection(0, std::max({heading, name, header->sectionSizeHint(0)}) + 16);
    const int info = fontMetrics().horizontalAdvance(QString::fromUtf8("1080×1920 H.264 00:00:30"));
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    header->resizeSection(CMediaListModel::kInfoColumn, info + icon + 16);

    // The name and information columns and a good part of a path side by side; five
    // rows in view, with room for the heading, a horizontal scroll bar and the frame.
    const int path = fontMetrics().horizontalAdvance(QLatin1Char('x')) * 20;
    setMinimumWidth(header->sectionSize(0) + header->sectionSize(CMediaListModel::kInfoColumn) + path);
    setMinimumHeight(2 * frameWidth() + header->sizeHint().height() + 5 * verticalHeader()->defaultSectionSize() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void CMediaListView::SetEditable(bool editable) {
    m_editable = editable;
    setAcceptDrops(editable);
    viewport()->setAcceptDrops(editable);
}

void CMediaListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        if (m_editable) emit deleteRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CMediaListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_editable || LocalPaths(event->mimeData()).isEmpty()) return event->ignore();
    event->acceptProposedAction();
}

void CMediaListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_editable || LocalPaths(event->mimeData()).isEmpty()) return event->ignore();
    event->acceptProposedAction();
}

void CMediaListView::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (!m_editable || paths.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    // Finish the drop first: the window may answer with a message box, which must not
    // hold the file manager's drag open.
    QMetaObject::invokeMethod(this, [this, paths] { emit filesDropped(paths); },
                              Qt::QueuedConnection);
}
