#pragma once

#include <QStringList>
#include <QTableView>

class CMediaListModel;

// A media list on screen: report style with grid lines, whole rows selected, several
// at a time, never sorted. Files dropped from a file manager and the Delete key are
// passed on as signals; the window decides what they do.
class CMediaListView : public QTableView {
    Q_OBJECT
public:
    explicit CMediaListView(CMediaListModel* model, QWidget* parent = nullptr);

signals:
    // Local paths of the dropped files, in the order the file manager gave them.
    void filesDropped(const QStringList& paths);
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
