// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_icon.h"

// A resource in a static library registers itself only when asked to.
static void InitResources() { Q_INIT_RESOURCE(reelcrate); }

QIcon AppIcon() {
    static const bool once = (InitResources(), true);
    (void)once;
    return QIcon(QStringLiteral(":/reelcrate.svg"));
}
