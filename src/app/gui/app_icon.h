// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The application icon, from the resources linked into the gui library.
QIcon AppIcon();
