#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "dialog/packager_dlg.h"
#include "dialog/window_layer.h"

class QLabel;
class QProgressBar;
class QPushButton;
#include "media_list_model.h"

class CMediaListView;

// The operator's window: shows a CPackagerDlg (two media panels, the pack button,
// the progress bar) and is its window layer. Messages from the build's worker are
// shown on this window's thread while the worker waits; progress is queued. This
// thread never waits for the worker.
class CPackagerWindow : public QWidget, public IWindowLayer {
    Q_OBJECT
public:
    // Runs the open-file dialog: filter in QFileDialog syntax, the folder to start in.
    // Returns the chosen paths, empty when cancelled.
    using FileChooser = std::function<QStringList(const QString& filter, const QString& startDir)>;
    // Shows one message and returns once it has been dismissed.
    using MessagePresenter = std::function<void(const QString& text)>;

    explicit CPackagerWindow(QWidget* parent = nullptr);
    ~CPackagerWindow() override;

    CPackagerDlg& Dialog() { return *m_dlg; }
    // Makes dir the working folder and shows it; false (with a message) when refused.
    bool SetWorkDir(const std::string& dir);

    // Replace the file dialog and the message box, for tests and scripted runs.
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetMessagePresenter(MessagePresenter presenter) { m_presenter = std::move(presenter); }

    // The window layer.
    void ShowMessage(const std::string& text) override;
    std::vector<std::string> ChooseFiles(const std::string& filter) override;
    void SetProgressPos(int pos) override;

    // Opens the About box (modal).
    void ShowAbout();

    static constexpr const char* kTitle = "TAVRO媒体打包工具";
    static constexpr const char* kCaption = "Reelcrate";
    static constexpr const char* kAboutEntry = "关于 Reelcrate(&A)...";

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Panel {
        std::unique_ptr<CMediaListModel> model;
        CMediaListView* view = nullptr;
    };
    struct PanelButton {
        const char* text;
        const char* objectName;
        void (CPackagerDlg::*handler)();
    };
    // A group box with its list and, to the right, its add/delete/delete-all buttons.
    QWidget* BuildPanel(Panel& panel, CMediaList& list, const char* title,
                        const char* listName, const PanelButton (&buttons)[3]);
    void AddDropped(const QStringList& paths, bool videos);
    void PresentMessage(const QString& text);
    void ApplyProgress(int pos);
    void ShowWorkDir();
    QStringList RunFileDialog(const QString& filter, const QString& startDir);

    std::unique_ptr<CPackagerDlg> m_dlg;
    Panel m_video;
    Panel m_picture;
    QProgressBar* m_progress = nullptr;
    QLabel* m_workDir = nullptr;
    QString m_lastDir;  // folder of the last files chosen, where the next dialog opens
    FileChooser m_chooser;
    MessagePresenter m_presenter;

    // Worker messages in flight; once closing, new ones go to stderr instead of
    // waiting on a window that is going away.
    std::mutex m_callMutex;
    bool m_closing = false;
    int m_callsInFlight = 0;
};
