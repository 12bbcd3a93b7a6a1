// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui_main.h"

#include "packager_app.h"

int RunGui(int argc, char** argv) {
    CPackagerApp app(argc, argv);  // argc outlives app: QApplication keeps a reference
    return app.InitInstance();
}
