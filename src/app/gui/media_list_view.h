#pragma once

#include <QStringList>
#include <QTableView>

class CMediaListModel;

// A media list on screen: report style with grid lines, whole rows selected, several
// at a time, never sorted. Files dropped from a file manager and the Delete key are
// passed on as signals; the window decides what they do. Tab leaves the list (arrows
// move within it), and it is never shorter than five rows.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_editable = true;
};
