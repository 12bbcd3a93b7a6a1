// SPDX-License-Identifier: GPL-3.0-or-later
// What adding many pictures costs the window (offscreen): how long the add keeps the
// window thread, the longest the window thread is kept from its events while the
// findings come in, and when the last one is there.
//   window_add_bench FILE...
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "media_list_model.h"
#include "media_list_view.h"
#include "packager_window.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
    if (paths.empty()) {
        std::fprintf(stderr, "usage: window_add_bench FILE...\n");
        return 2;
    }

    CPackagerWindow window;
    window.SetMessagePresenter([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    window.show();
    QApplication::processEvents();
    auto* view = window.findChild<CMediaListView*>("listPicture");
    auto* model = static_cast<CMediaListModel*>(view->model());
    int updates = 0;
    QObject::connect(model, &CMediaListModel::probesChanged, [&] { ++updates; });

    QElapsedTimer clock;
    clock.start();
    window.AddFiles(MediaKind::Picture, paths);
    const double added = double(clock.nsecsElapsed()) / 1e6;
    QApplication::processEvents();  // the first paint of the filled list
    const double painted = double(clock.nsecsElapsed()) / 1e6;

    // A 10 ms tick measures how long the window thread is kept from its events.
    double last = painted, longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        longest = std::max(longest, now - last);
        last = now;
        if (model->PendingProbes() == 0) app.quit();
    });
    tick.start(10);
    app.exec();
    const double settled = double(clock.nsecsElapsed()) / 1e6;

    std::printf("rows:                     %d (%zu flagged)\n", model->rowCount(), model->FlaggedRows().size());
    std::printf("add returns after:        %.0f ms\n", added);
    std::printf("list painted after:       %.0f ms\n", painted);
    std::printf("all findings shown after: %.0f ms (%d view updates)\n", settled, updates);
    std::printf("longest event gap while probing: %.0f ms (10 ms tick)\n", longest);
    return 0;
}
