#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
#include <QItemSelectionModel>
#include <QString>
#include <QStringList>

#include "lists/media_list.h"
#include "media_prober.h"
#include "window_texts.h"

// Shows a CMediaList in a Qt view. The list stays the one source of rows and of the
// selection (the delete handlers read it there); the model mirrors both ways: list
// changes become model signals, view selection changes go back into the list.
// Given a kind, it probes every row's file as that kind off this thread and shows the
// findings in a third column; they are kept here, by source path, not in the list.
class CMediaListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct FlaggedRow {
        QString name;       // the generated name
        QStringList reasons;
        int row = -1;
        bool convertible = false;  // it decodes as its list's kind: only its shape is wrong
    };

    explicit CMediaListModel(CMediaList& list, std::optional<MediaKind> probeAs = std::nullopt,
                             QObject* parent = nullptr);
    ~CMediaListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The selection a view must use so that it stays in step with the list.
    QItemSelectionModel* selectionModel() const { return m_selection; }

    // Rows whose findings have not come back yet (0 without probing).
    int PendingProbes() const { return m_pending; }
    // Rows the probe flagged, top to bottom, as far as findings have come back.
    std::vector<FlaggedRow> FlaggedRows() const;
    // Rows whose source is converted carry their original in the tooltip.
    void NoteOriginal(const std::string& converted, const QString& original);

    // Column headings and the text of a row being probed (window_texts.h).
    static constexpr const char* kNameHeading = ::kNameHeading;
    static constexpr const char* kPathHeading = ::kPathHeading;
    static constexpr const char* kInfoHeading = ::kInfoHeading;
    static constexpr const char* kProbingText = ::kProbingText;
    static constexpr int kInfoColumn = 2;

signals:
    // Findings came back, or rows waiting for them went.
    void probesChanged();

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
        QString summary;
        QStringList reasons;
    };
    void Track(const std::string& source);
    // Drops the row's claim on its findings; the file is added to forgotten when no
    // row shows it any more.
    void Untrack(const std::string& source, std::vector<std::string>& forgotten);
    void Forget(const std::vector<std::string>& forgotten);
    void TakeFindings();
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
    std::unique_ptr<CMediaProber> m_prober;  // last: its workers stop before the rest goes
};
