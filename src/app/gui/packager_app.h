// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The application object: its start-up runs the main window, and the program ends
// when that window closes.
class CPackagerApp : public QApplication {
public:
    CPackagerApp(int& argc, char** argv);

    // Shows the main window and runs until it is closed; returns the exit code.
    int InitInstance();

    // Name, icon, a font that carries Simplified Chinese and Qt's own translations for
    // the system locale; also for tests and tools that make their own QApplication.
    static void SetUpLook();
};
