// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDialog>

#include "convert/convert_request.h"

class QButtonGroup;

// Asks how flagged files are brought to 1080x1920 portrait: 适应 (the default), 填充,
// 向左旋转 or 向右旋转.
class CConvertModeDialog : public QDialog {
    Q_OBJECT
public:
    explicit CConvertModeDialog(int files, QWidget* parent = nullptr);
    ConvertMode Mode() const;

    // Runs the dialog; the mode, or nothing when the operator turned back.
    static std::optional<ConvertMode> Ask(int files, QWidget* parent);

private:
    QButtonGroup* m_modes;
};
