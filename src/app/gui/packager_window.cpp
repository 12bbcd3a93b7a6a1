#include "packager_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QVBoxLayout>

#include "about_dlg.h"
#include "app_icon.h"
#include "file_filter.h"
#include "media_list_view.h"

namespace {

// Paths travel as the file system's bytes; Qt holds them as decoded text.
std::string ToBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromBytes(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QPushButton* MakeButton(const char* text, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);  // none of the buttons is the default one
    return button;
}

}  // namespace

CPackagerWindow::CPackagerWindow(QWidget* parent) : QWidget(parent) {
    m_dlg = std::make_unique<CPackagerDlg>(*this);

    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowIcon(AppIcon());

    static constexpr PanelButton kVideoButtons[3] = {
        {"添加视频", "addVideo", &CPackagerDlg::OnAddVideo},
        {"删除视频", "deleteVideo", &CPackagerDlg::OnDeleteVideo},
        {"删除所有视频", "deleteAllVideos", &CPackagerDlg::OnDeleteAllVideos},
    };
    static constexpr PanelButton kPictureButtons[3] = {
        {"添加图片", "addPicture", &CPackagerDlg::OnAddPicture},
        {"删除图片", "deletePicture", &CPackagerDlg::OnDeletePicture},
        {"删除所有图片", "deleteAllPictures", &CPackagerDlg::OnDeleteAllPictures},
    };

    auto* panels = new QHBoxLayout;
    panels->setSpacing(14);
    panels->addWidget(BuildPanel(m_video, m_dlg->VideoList(), "视频信息", "listVideo", kVideoButtons));
    panels->addWidget(
        BuildPanel(m_picture, m_dlg->PictureList(), "图片信息", "listPicture", kPictureButtons));
    connect(m_video.view, &CMediaListView::filesDropped, this,
            [this](const QStringList& paths) { AddDropped(paths, true); });
    connect(m_picture.view, &CMediaListView::filesDropped, this,
            [this](const QStringList& paths) { AddDropped(paths, false); });

    // The bar keeps its place while hidden, so nothing jumps when a build starts.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress");
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    QSizePolicy keepPlace = m_progress->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepPlace);
    auto* progressRow = new QHBoxLayout;
    progressRow->addStretch(1);
    progressRow->addWidget(m_progress, 2);
    progressRow->addStretch(1);

    m_workDir = new QLabel(this);
    m_workDir->setObjectName("workDir");
    m_workDir->setTextFormat(Qt::PlainText);
    m_workDir->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_workDir->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* pack = MakeButton("打包", "pack", this);
    pack->setMinimumWidth(pack->fontMetrics().horizontalAdvance(pack->text()) + 64);
    connect(pack, &QPushButton::clicked, this, [this] { m_dlg->OnPack(); });

    auto* about = MakeButton(kAboutEntry, "about", this);
    about->setFlat(true);
    about->setToolTip(QStringLiteral("F1"));
    connect(about, &QPushButton::clicked, this, &CPackagerWindow::ShowAbout);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CPackagerWindow::ShowAbout);

    // Pack button centred; the working folder to its left, About to its right.
    auto* bottom = new QGridLayout;
    bottom->addWidget(m_workDir, 0, 0);
    bottom->addWidget(pack, 0, 1, Qt::AlignCenter);
    bottom->addWidget(about, 0, 2, Qt::AlignRight);
    bottom->setColumnStretch(0, 1);
    bottom->setColumnStretch(2, 1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 10, 14, 10);
    root->addLayout(panels, 1);
    root->addSpacing(18);
    root->addLayout(progressRow);
    root->addSpacing(10);
    root->addLayout(bottom);

    ApplyProgress(m_dlg->GetProgress());
    ShowWorkDir();

    // About the size of the original window (894 x 323 dialog units), within the screen.
    QSize size(1340, 490);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableSize() * 0.95);
    }
    resize(size.expandedTo(minimumSizeHint()));
}

CPackagerWindow::~CPackagerWindow() {
    {
        std::lock_guard lock(m_callMutex);
        m_closing = true;
    }
    // Normally no job runs here (closing is refused while busy). If one does, keep
    // answering its messages until it has ended, so that joining it cannot deadlock.
    for (;;) {
        {
            std::lock_guard lock(m_callMutex);
            if (!m_dlg->IsBusy() && m_callsInFlight == 0) break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Detach the views before the lists go.
    m_video.view->setModel(nullptr);
    m_picture.view->setModel(nullptr);
    m_video.model.reset();
    m_picture.model.reset();
    m_dlg.reset();
}

QWidget* CPackagerWindow::BuildPanel(Panel& panel, CMediaList& list, const char* title,
                                     const char* listName, const PanelButton (&buttons)[3]) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    panel.model = std::make_unique<CMediaListModel>(list);
    panel.view = new CMediaListView(panel.model.get(), box);
    panel.view->setObjectName(listName);

    // Buttons spread down the list's height as on the original window.
    auto* column = new QVBoxLayout;
    static constexpr int kGaps[4] = {5, 6, 6, 5};
    column->addStretch(kGaps[0]);
    for (int i = 0; i < 3; ++i) {
        auto* button = MakeButton(buttons[i].text, buttons[i].objectName, box);
        const auto handler = buttons[i].handler;
        connect(button, &QPushButton::clicked, this, [this, handler] { ((*m_dlg).*handler)(); });
        column->addWidget(button);
        column->addStretch(kGaps[i + 1]);
    }
    const auto deleteHandler = buttons[1].handler;
    connect(panel.view, &CMediaListView::deleteRequested, this,
            [this, deleteHandler] { ((*m_dlg).*deleteHandler)(); });

    auto* layout = new QHBoxLayout(box);
    layout->addWidget(panel.view, 1);
    layout->addLayout(column);
    return box;
}

bool CPackagerWindow::SetWorkDir(const std::string& dir) {
    const bool accepted = m_dlg->SetWorkDir(dir);
    ShowWorkDir();
    return accepted;
}

void CPackagerWindow::ShowWorkDir() {
    const QString folder = m_dlg->WorkDir().empty() ? QString::fromUtf8("（不可用）")
                                                      : FromBytes(m_dlg->WorkDir());
    m_workDir->setText(QString::fromUtf8("工作目录：") + folder);
    m_workDir->setToolTip(QString::fromUtf8("TavroUpdate.zip 将写入 ") + folder);
}

void CPackagerWindow::ShowMessage(const std::string& text) {
    const QString message = QString::fromStdString(text);
    if (QThread::currentThread() == thread()) return PresentMessage(message);
    {
        std::lock_guard lock(m_callMutex);
        if (m_closing) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return;
        }
        ++m_callsInFlight;
    }
    QMetaObject::invokeMethod(this, [this, &message] { PresentMessage(message); },
                              Qt::BlockingQueuedConnection);
    std::lock_guard lock(m_callMutex);
    --m_callsInFlight;
}

void CPackagerWindow::PresentMessage(const QString& text) {
    bool closing;
    {
        std::lock_guard lock(m_callMutex);
        closing = m_closing;
    }
    if (closing) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    if (m_presenter) return m_presenter(text);
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kCaption), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);  // file names are not markup
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8("确定"));
    box.exec();
}

std::vector<std::string> CPackagerWindow::ChooseFiles(const std::string& filter) {
    const QString qtFilter = ToQtFilter(filter);
    const QStringList chosen =
        m_chooser ? m_chooser(qtFilter, m_lastDir) : RunFileDialog(qtFilter, m_lastDir);
    std::vector<std::string> paths;
    for (const QString& path : chosen) {
        if (!path.isEmpty()) paths.push_back(ToBytes(path));
    }
    if (!chosen.isEmpty()) m_lastDir = QFileInfo(chosen.first()).absolutePath();
    return paths;
}

QStringList CPackagerWindow::RunFileDialog(const QString& filter, const QString& startDir) {
    QFileDialog dialog(this, QString::fromUtf8("打开"), startDir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The patterns are part of the description already; show it once.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

void CPackagerWindow::SetProgressPos(int pos) {
    QMetaObject::invokeMethod(this, [this, pos] { ApplyProgress(pos); }, Qt::AutoConnection);
}

void CPackagerWindow::ApplyProgress(int pos) {
    if (m_progress == nullptr) return;  // not built yet
    m_progress->setValue(std::clamp(pos, 0, 100));
    m_progress->setVisible(pos != 0);
}

void CPackagerWindow::AddDropped(const QStringList& paths, bool videos) {
    if (m_dlg->IsBusy()) return PresentMessage(QString::fromUtf8(CPackagerDlg::kBusyMessage));
    const char* filter = videos ? CPackagerDlg::kVideoFilter : CPackagerDlg::kPictureFilter;
    std::vector<std::string> accepted;
    QStringList refused;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // What the file dialog would offer: existing files of the panel's types.
        if (info.isFile() && MatchesFilter(info.fileName(), filter)) {
            accepted.push_back(ToBytes(info.absoluteFilePath()));
        } else {
            refused << info.fileName();
        }
    }
    if (videos) {
        m_dlg->AddVideoFiles(accepted);
    } else {
        m_dlg->AddPictureFiles(accepted);
    }
    if (!refused.isEmpty()) {
        const QString types = ToQtFilter(filter).section('(', -1).chopped(1);
        PresentMessage(QString::fromUtf8("以下文件不是所列类型（%1），未添加：\n").arg(types) +
                       refused.join('\n'));
    }
}

void CPackagerWindow::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CPackagerWindow::closeEvent(QCloseEvent* event) {
    if (m_dlg->IsBusy()) {
        PresentMessage(QString::fromUtf8(CPackagerDlg::kBusyMessage));
        event->ignore();
        return;
    }
    event->accept();
}
