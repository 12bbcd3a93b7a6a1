// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QItemSelectionModel>
#include <QString>
#include <QStringList>

#include "lists/media_list.h"
#include "media_prober.h"
#include "playlist/totals.h"
#include "window_texts.h"

// Shows a CMediaList in a Qt view. The list stays the one source of rows and of the
// selection (the delete handlers read it there); the model mirrors both ways: list
// changes become model signals, view selection changes go back into the list.
// Given a kind, it probes every row's file as that kind off this thread and shows the
// findings in a third column and a thumbnail beside the name; they are kept here, by
// source path, not in the list. A probe that ran out of time under load is shown as
// not checked and tried again, never as a finding. Rows dragged out of a view carry
// their numbers and this model's identity, so only this list takes them back.
class CMediaListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct FlaggedRow {
        QString name;       // the generated name
        QString path;       // the operator's file
        QStringList reasons;
        int row = -1;
        bool convertible = false;  // it decodes as its list's kind: only its shape is wrong
    };

    // limits bound each probe (tests make them tight).
    explicit CMediaListModel(CMediaList& list, std::optional<MediaKind> probeAs = std::nullopt,
                             QObject* parent = nullptr, ProbeLimits limits = {});
    ~CMediaListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    // The rows a drag out of this model carries; empty for anything else.
    std::vector<int> RowsIn(const QMimeData* mime) const;

    // The selection a view must use so that it stays in step with the list.
    QItemSelectionModel* selectionModel() const { return m_selection; }

    // Rows whose findings have not come back yet (0 without probing).
    int PendingProbes() const { return m_pending; }
    // Rows the probe flagged, top to bottom, as far as findings have come back.
    std::vector<FlaggedRow> FlaggedRows() const;
    // Rows whose source is converted carry their original in the tooltip.
    void NoteOriginal(const std::string& converted, const QString& original);
    // Rows, sizes and play time as far as findings have come back.
    ListTotals Totals() const;
    // The thumbnail of a row's file; null while it is being made or when none can be.
    QImage Thumbnail(int row) const;

    // Column headings and the texts of a row being probed (window_texts.h).
    static constexpr const char* kNameHeading = ::kNameHeading;
    static constexpr const char* kPathHeading = ::kPathHeading;
    static constexpr const char* kInfoHeading = ::kInfoHeading;
    static constexpr const char* kProbingText = ::kProbingText;
    // A probe that ran out of time: tried again a few times, never a finding.
    static constexpr const char* kNotCheckedText = ::kNotCheckedText;
    static constexpr int kRetries = 3;
    static constexpr int kInfoColumn = 2;
    static constexpr int kThumbnailHeight = 32;  // the square a row's picture fits; the tooltip shows it larger
    static constexpr const char* kRowsMimeType = "application/x-reelcrate-rows";

signals:
    // Findings came back, or rows waiting for them went.
    void probesChanged();
    // What Totals() answers may have changed.
    void totalsChanged();

private:
    struct Row {
        QString name, path;
        std::string source;  // the path as the list holds it: the findings' key
    };
    struct Findings {
        int rows = 0;  // rows showing this file
        bool done = false;
        bool flagged = false;
        bool convertible = false;
        bool retrying = false;  // ran out of time; asked again
        int retries = 0;
        QString summary;
        QStringList reasons;
        qint64 bytes = -1;     // -1 unknown or gone
        bool readable = false;
        double duration = 0;   // seconds, 0 unknown
        QImage thumbnail;
        QPixmap icon;          // the thumbnail fitted to the row
    };
    void Track(const std::string& source);
    // Drops the row's claim on its findings; the file is added to forgotten when no
    // row shows it any more.
    void Untrack(const std::string& source, std::vector<std::string>& forgotten);
    void Forget(const std::vector<std::string>& forgotten);
    void TakeFindings();
    void Retry(const std::string& source);
    void TotalsChanged();
    const Findings* FindingsOf(int row) const;

    void OnListChanged(CMediaList::Change change, int row);
    void Resync();
    void PullSelection(int row);
    void ReadRow(int row, std::vector<std::string>& forgotten);
    void PushSelection(const QItemSelection& selected, const QItemSelection& deselected);

    CMediaList& m_list;
    QItemSelectionModel* m_selection;
    // The rows as last announced to views. Views read this copy, so what they see
    // between a change's begin and end signals is the state before it.
    std::vector<Row> m_rows;
    bool m_syncing = false;  // set while mirroring, so the two sides do not echo
    std::unordered_map<std::string, Findings> m_findings;
    std::unordered_map<std::string, QString> m_originals;  // converted source -> original
    int m_pending = 0;
    QIcon m_warning;
    int m_warningSize = 16;  // the flag is small beside the thumbnails' row height
    bool m_totalsPending = false;
    std::unique_ptr<CMediaProber> m_prober;  // last: its workers stop before the rest goes
};
