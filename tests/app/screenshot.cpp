// Renders the operator's window with a few sample rows into a PNG:
//   gui_screenshot OUTPUT.png
#include <cstdio>

#include <QApplication>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QTableView>
#include <QTimer>

#include "packager_app.h"
#include "packager_window.h"

namespace {

void AddRow(CMediaList& list, const char* name, const char* path) {
    const int row = list.InsertItem(list.GetItemCount(), name);
    list.SetItemText(row, 1, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    CPackagerApp::SetUpLook();

    CPackagerWindow window;
    window.SetWorkDir("/home/operator/发布");
    CPackagerDlg& dlg = window.Dialog();
    AddRow(dlg.VideoList(), "TavroVideo0.mp4", "/home/operator/素材/开场动画.mp4");
    AddRow(dlg.VideoList(), "TavroVideo1.avi", "/home/operator/素材/menu loop.avi");
    AddRow(dlg.VideoList(), "TavroVideo2.MKV", "/home/operator/素材/2021.展会/产品介绍.MKV");
    AddRow(dlg.PictureList(), "TavroPicture0.png", "/home/operator/图片/logo.png");
    AddRow(dlg.PictureList(), "TavroPicture1.jpg", "/home/operator/图片/门店海报.jpg");
    dlg.VideoList().SetItemSelected(1, true);
    window.SetProgressPos(60);
    window.show();

    int status = 1;
    QTimer::singleShot(500, &window, [&] {
        status = window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    if (status != 0) std::fprintf(stderr, "could not write %s\n", argv[1]);
    return status;
}
