// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_list_model.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QMimeData>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "ui_translations.h"

namespace {

// Rows hold file names as bytes; show them the way the file system decodes them.
QString ToDisplay(const std::string& bytes) {
    // QFile::decodeName turns the stored bytes into text using the file system's local encoding,
    // so a path shows as the file manager would show it.
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Findings are gathered this long before the view hears of them, so that a few
// thousand rows come back in a few dozen updates.
constexpr int kBatchMs = 40;
// A probe that ran out of time is asked again after this long, times its retries.
constexpr int kRetryMs = 1500;

// The thumbnail as an inline picture for a rich-text tooltip.
QString ImageHtml(const QImage& image) {
    // The PNG bytes are put inline as a base64 data URI, so the tooltip needs no file on disk.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString::fromLatin1(png.toBase64()));
}

// An empty thumbnail gives a null QImage. Callers test it with isNull to leave out both the row
// icon and the tooltip picture. The first QImage only borrows thumbnail.rgba, with a row stride of
// width * 4 bytes.
QImage ToImage(const Thumbnail& thumbnail) {
    if (thumbnail.Empty()) return {};
    QImage image(thumbnail.rgba.data(), thumbnail.width, thumbnail.height, thumbnail.width * 4,
                 QImage::Format_RGBA8888);
    // Opaque: three bytes a pixel are enough to keep (and the copy owns its bytes).
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

// The prober exists only when probeAs is given. Without it, FindingsOf returns nullptr for every
// row, the information column stays empty and PendingProbes stays 0.
CMediaListModel::CMediaListModel(CMediaList& list, std::optional<MediaKind> probeAs, QObject* parent,
                                 ProbeLimits limits)
    : QAbstractTableModel(parent),
      m_list(list),
      m_selection(new QItemSelectionModel(this, this)) {
    if (probeAs) {
        m_warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        m_warningSize = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        // The prober's callback may run off this thread, so it is queued onto the model's thread
        // first. Each call then starts a kBatchMs timer. Timers that fire after an earlier one has
        // taken the results find nothing new and return early in TakeFindings.
        m_prober = std::make_unique<CMediaProber>(*probeAs, [this] {
            QMetaObject::invokeMethod(
                this, [this] { QTimer::singleShot(kBatchMs, this, [this] { TakeFindings(); }); },
                Qt::QueuedConnection);
        }, 0, limits);
    }
    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
            &CMediaListModel::PushSelection);
    // The list calls this on whatever thread changed it. Only changes on the model's own thread
    // are mirrored row by row.
    m_list.SetObserver([this](CMediaList::Change change, int row) {
        if (QThread::currentThread() == thread()) {
            OnListChanged(change, row);
        } else {
            // Another thread changed the list: views may only hear of it here.
            QMetaObject::invokeMethod(this, [this] { Resync(); }, Qt::QueuedConnection);
        }
    });
    // The first fill goes through Resync, the same path as a reset, so rows, tracking and
    // selection start out consistent with the list.
    Resync();
}

CMediaListModel::~CMediaListModel() {
    // The observer is cleared first, so a list change during teardown never reaches a
    // half-destroyed model.
    m_list.SetObserver(nullptr);
    m_prober.reset();  // no findings arrive for a model going away
}

int CMediaListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CMediaListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant CMediaListModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes get an empty QVariant rather than reading past m_rows.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= 3) return {};
    const Row& row = m_rows[std::size_t(index.row())];
    if (index.column() == kInfoColumn) {
        // Until findings exist, the information cell is blank. Once the entry exists but is not
        // done, it reads as probing, in both the text and the tooltip.
        const Findings* findings = FindingsOf(index.row());
        if (findings == nullptr) return {};
        switch (role) {
        case Qt::DisplayRole:
            return findings->done ? findings->summary : Tr(kProbingText);
        case Qt::DecorationRole:
            return findings->flagged ? QVariant(m_warning.pixmap(m_warningSize)) : QVariant();
        case Qt::ToolTipRole:  // why a row is flagged
            if (!findings->done) return Tr(kProbingText);
            return findings->flagged ? findings->reasons.join('\n') : findings->summary;
        default:
            return {};
        }
    }
    const Findings* findings = FindingsOf(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? row.name : row.path;
    case Qt::DecorationRole:
        if (index.column() == 0 && findings != nullptr && !findings->icon.isNull()) return findings->icon;
        return {};
    // With a thumbnail, the tooltip becomes rich text. The path is then HTML-escaped, so a name
    // containing < is not read as markup, and any newline becomes <br>. Without a thumbnail, the
    // plain text is returned as is.
    case Qt::ToolTipRole: {  // the full path, which a narrow column cuts short; the picture larger; the original
        QString tip = row.path;
        if (const auto original = m_originals.find(row.source); original != m_originals.end())
            tip += Tr(kConvertedFrom) + original->second;
        if (index.column() == 0 && findings != nullptr && !findings->thumbnail.isNull())
            return ImageHtml(findings->thumbnail) + QStringLiteral("<br>") + tip.toHtmlEscaped().replace('\n', "<br>");
        return tip;
    }
    default:
        return {};
    }
}

QVariant CMediaListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        if (section == 0) return Tr(kNameHeading);
        if (section == 1) return Tr(kPathHeading);
        if (section == kInfoColumn) return Tr(kInfoHeading);
    }
    // Every horizontal section is left-aligned, not only the three named headings.
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags CMediaListModel::flags(const QModelIndex& index) const {
    // The invalid index is the space between and below rows, so drops are allowed there. No cell
    // is editable.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

QStringList CMediaListModel::mimeTypes() const { return {QString::fromLatin1(kRowsMimeType)}; }

// The view passes one index per selected cell. Sorting and deduplicating turn, for example, rows 4
// and 1 across three columns (six indexes) into {1, 4}. The payload is the owner pointer as 64
// bits, the row count, then each row as qint32.
QMimeData* CMediaListModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.model() == this) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint64(reinterpret_cast<quintptr>(this)) << quint32(rows.size());
    for (int row : rows) out << qint32(row);
    auto* mime = new QMimeData;  // the drag takes it
    mime->setData(QString::fromLatin1(kRowsMimeType), bytes);
    return mime;
}

Qt::DropActions CMediaListModel::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction; }
Qt::DropActions CMediaListModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

// All or nothing. A foreign owner, a count above rowCount (e.g. 7 rows claimed in a 5-row list), a
// stream read error or any out-of-range row gives an empty result. The count check also bounds the
// loop before anything is read.
std::vector<int> CMediaListModel::RowsIn(const QMimeData* mime) const {
    if (mime == nullptr || !mime->hasFormat(QString::fromLatin1(kRowsMimeType))) return {};
    QDataStream in(mime->data(QString::fromLatin1(kRowsMimeType)));
    quint64 owner = 0;
    quint32 count = 0;
    in >> owner >> count;
    if (owner != quint64(reinterpret_cast<quintptr>(this)) || count > quint32(rowCount())) return {};
    std::vector<int> rows;
    for (quint32 i = 0; i < count; ++i) {
        qint32 row = -1;
        in >> row;
        if (in.status() != QDataStream::Ok || row < 0 || row >= rowCount()) return {};
        rows.push_back(row);
    }
    return rows;
}

void CMediaListModel::NoteOriginal(const std::string& converted, const QString& original) {
    // A later note for the same converted source replaces the earlier original. Every row's name
    // and path tooltips are refreshed, because any number of rows may show that file.
    m_originals[converted] = original;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 1), {Qt::ToolTipRole});
}

// Rows that show the same file each appear, since findings are looked up per row.
std::vector<CMediaListModel::FlaggedRow> CMediaListModel::FlaggedRows() const {
    std::vector<FlaggedRow> flagged;
    for (int row = 0; row < rowCount(); ++row) {
        const Findings* findings = FindingsOf(row);
        if (findings != nullptr && findings->flagged)
            flagged.push_back({m_rows[std::size_t(row)].name, m_rows[std::size_t(row)].path, findings->reasons, row,
                               findings->convertible});
    }
    return flagged;
}

// Rows showing the same file are counted once each. Example: one row still probing, one 2 MB file
// of 30 s, one gone file gives rows 3, unknownDuration 1, bytes 2 MB, seconds 30, missing 1. A
// flagged file with no duration adds its bytes but counts as neither known nor unknown time.
ListTotals CMediaListModel::Totals() const {
    ListTotals totals;
    totals.rows = rowCount();
    for (int row = 0; row < rowCount(); ++row) {
        const Findings* findings = FindingsOf(row);
        if (findings == nullptr || !findings->done) {
            ++totals.unknownDuration;
            continue;
        }
        if (findings->bytes >= 0) {
            totals.bytes += std::uint64_t(findings->bytes);
        } else {
            ++totals.missing;
            continue;  // a file that is gone plays for no time at all
        }
        if (findings->duration > 0) {
            totals.seconds += findings->duration;
        } else if (findings->retrying || !findings->flagged) {
            ++totals.unknownDuration;  // not checked yet, or a container that does not say
        }
    }
    return totals;
}

QImage CMediaListModel::Thumbnail(int row) const {
    // Unlike FindingsOf, this checks the row range itself, so callers may pass any number.
    if (row < 0 || row >= rowCount()) return {};
    const Findings* findings = FindingsOf(row);
    return findings != nullptr ? findings->thumbnail : QImage();
}

// Precondition: row is within m_rows. Findings are keyed by source, so rows showing the same file
// share one entry.
const CMediaListModel::Findings* CMediaListModel::FindingsOf(int row) const {
    if (!m_prober) return nullptr;
    const auto found = m_findings.find(m_rows[std::size_t(row)].source);
    return found == m_findings.end() ? nullptr : &found->second;
}

void CMediaListModel::Track(const std::string& source) {
    if (!m_prober || source.empty()) return;
    // operator[] creates the entry on first sight. m_pending rises once per distinct file, not
    // once per row.
    Findings& findings = m_findings[source];
    if (findings.rows++ > 0) return;  // the file is probed once, however many rows show it
    ++m_pending;
    m_prober->Probe(source);
}

void CMediaListModel::Untrack(const std::string& source, std::vector<std::string>& forgotten) {
    if (!m_prober || source.empty()) return;
    const auto found = m_findings.find(source);
    // When the last row showing a file goes, its entry is erased. If its probe was still out, the
    // pending count falls and the prober is later told to drop it. A file waiting to retry is
    // already done, so it is not forgotten here. Its timer later finds no entry in Retry and does
    // nothing.
    if (found == m_findings.end() || --found->second.rows > 0) return;
    if (!found->second.done) {
        --m_pending;
        forgotten.push_back(source);
    }
    m_findings.erase(found);
}

void CMediaListModel::Forget(const std::vector<std::string>& forgotten) {
    if (forgotten.empty()) return;
    // All dropped files go to the prober in one call. probesChanged follows because PendingProbes
    // fell.
    m_prober->Forget(forgotten);
    emit probesChanged();
}

void CMediaListModel::TakeFindings() {
    if (!m_prober) return;
    bool changed = false;
    for (CMediaProber::Result& taken : m_prober->TakeResults()) {
        const auto found = m_findings.find(taken.path);
        // Findings for a file no row shows any more, or shown already, are dropped.
        if (found == m_findings.end() || (found->second.done && !found->second.retrying)) continue;
        Findings& findings = found->second;
        const MediaFindings& result = taken.findings;
        // A retried file was already counted done, so the pending count falls only on its first
        // result.
        if (!findings.done) --m_pending;
        findings.done = true;
        findings.retrying = false;
        findings.bytes = taken.bytes;
        findings.readable = result.readable;
        findings.duration = result.duration;
        findings.reasons.clear();
        if (result.Has(ProbeFlag::TimedOut)) {
            // A slow disk, not a fault of the file: shown as not checked, asked again.
            findings.flagged = false;
            findings.summary = Tr(kNotCheckedText);
            if (findings.retries < kRetries) {
                findings.retrying = true;
                const std::string source = taken.path;
                // The delay grows with each retry: 1500, 3000, then 4500 ms. After the third
                // timeout, retrying stays false and the row keeps showing not checked.
                QTimer::singleShot(kRetryMs * ++findings.retries, this, [this, source] { Retry(source); });
            }
        } else {
            findings.flagged = result.Flagged();
            findings.convertible =
                result.decodes && !result.Has(ProbeFlag::NotVideo) && !result.Has(ProbeFlag::NotPicture);
            findings.summary = QString::fromStdString(Summary(result));
            for (const std::string& reason : FlagReasons(result)) findings.reasons << QString::fromStdString(reason);
        }
        findings.thumbnail = ToImage(taken.thumbnail);
        if (!findings.thumbnail.isNull())
            findings.icon = QPixmap::fromImage(findings.thumbnail.scaled(
                kThumbnailHeight, kThumbnailHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        changed = true;
    }
    if (!changed) return;
    // One update for the name and information columns: views repaint only what they show.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kInfoColumn),
                         {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole});
    emit probesChanged();
    TotalsChanged();
}

// Repeated calls within one turn of the event loop are merged into one signal. The flag is cleared
// inside the timer, so a change after it fires schedules another.
void CMediaListModel::TotalsChanged() {
    // Once per turn of the event loop, however many rows came or went: the sums walk
    // every row.
    if (m_totalsPending) return;
    m_totalsPending = true;
    QTimer::singleShot(0, this, [this] {
        m_totalsPending = false;
        emit totalsChanged();
    });
}

void CMediaListModel::Retry(const std::string& source) {
    const auto found = m_findings.find(source);
    // Only a file still waiting for its retry is probed again. An erased entry, or one that has
    // since got a real finding, is left alone. m_pending is not touched because the entry stays
    // done.
    if (found == m_findings.end() || !found->second.retrying) return;
    m_prober->Probe(source);
}

// Each change is checked against the mirrored rows. Any mismatch falls back to a full Resync.
// Example: with 4 rows shown, an insert at row 4 while the list holds 5 is mirrored. With the list
// at 6, the model resyncs.
void CMediaListModel::OnListChanged(CMediaList::Change change, int row) {
    using Change = CMediaList::Change;
    const int rows = rowCount();
    const bool rowKnown = row >= 0 && row < rows;
    std::vector<std::string> forgotten;
    switch (change) {
    case Change::Inserted:
        if (row < 0 || row > rows || m_list.GetItemCount() != rows + 1) return Resync();
        beginInsertRows({}, row, row);
        m_rows.insert(m_rows.begin() + row, Row{});
        ReadRow(row, forgotten);
        endInsertRows();
        // The list may insert a row already selected; the view's selection follows it.
        PullSelection(row);
        break;
    case Change::Removed: {
        if (!rowKnown || m_list.GetItemCount() != rows - 1) return Resync();
        // m_syncing is held during the removal, so any selection change the removal causes is not
        // pushed back into the list, whose row numbers have already shifted.
        const bool wasSyncing = std::exchange(m_syncing, true);
        beginRemoveRows({}, row, row);
        Untrack(m_rows[std::size_t(row)].source, forgotten);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        m_syncing = wasSyncing;
        break;
    }
    case Change::Updated:
        if (!rowKnown) return Resync();
        ReadRow(row, forgotten);
        // Name, path and findings may all differ after an update, so all three columns are
        // announced.
        emit dataChanged(index(row, 0), index(row, kInfoColumn));
        break;
    case Change::Selection:
        if (!rowKnown) return Resync();
        PullSelection(row);
        break;
    case Change::Reset:
        // Resync does its own forgetting and totals, so returning here skips the steps below.
        return Resync();
    }
    Forget(forgotten);
    // A selection change moves no sizes or times, so totals are left alone.
    if (change != Change::Selection) TotalsChanged();
}

void CMediaListModel::Resync() {
    const bool wasSyncing = std::exchange(m_syncing, true);
    beginResetModel();
    // The new rows claim their files before the old ones let go, so findings for a
    // file that stays are kept.
    std::vector<Row> old = std::exchange(m_rows, std::vector<Row>(std::size_t(m_list.GetItemCount())));
    std::vector<std::string> forgotten;
    for (int row = 0; row < rowCount(); ++row) ReadRow(row, forgotten);
    for (const Row& gone : old) Untrack(gone.source, forgotten);
    endResetModel();
    // Clearing happens while m_syncing is set, so the list's own selection is not wiped. The loop
    // below rebuilds the view's selection from the list after m_syncing is restored.
    m_selection->clearSelection();
    m_syncing = wasSyncing;
    for (int row = 0; row < rowCount(); ++row) PullSelection(row);
    Forget(forgotten);
    TotalsChanged();
}

void CMediaListModel::ReadRow(int row, std::vector<std::string>& forgotten) {
    Row& shown = m_rows[std::size_t(row)];
    // Column 0 of the list gives the displayed name and column 1 the source path. The name is
    // refreshed every time, while tracking changes only when the source differs.
    shown.name = ToDisplay(m_list.GetItemText(row, 0));
    std::string source = m_list.GetItemText(row, 1);
    if (source != shown.source) {
        Track(source);
        Untrack(shown.source, forgotten);
        shown.source = std::move(source);
        shown.path = ToDisplay(shown.source);
    }
}

// This copies the list's selection into the view. Rows that already match are skipped, which
// spares views a selectionChanged. m_syncing around select keeps PushSelection from echoing it
// back.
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

// Both ranges are walked, but each row's state is read from the selection model's column 0, not
// inferred from which range held it. Only rows that differ are written, so the list hears of
// nothing that did not change.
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
