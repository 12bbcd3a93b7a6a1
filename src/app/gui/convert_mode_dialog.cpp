// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert_mode_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui_translations.h"
#include "window_texts.h"

namespace {

// One radio choice: a mode and the hint shown after its name.
struct ModeChoice {
    ConvertMode mode;
    const char* hint;
};
// The order here is the order of the buttons on screen.
constexpr ModeChoice kChoices[] = {
    {ConvertMode::Fit, kConvertFitHint},
    {ConvertMode::Fill, kConvertFillHint},
    {ConvertMode::RotateLeft, kConvertLeftHint},
    {ConvertMode::RotateRight, kConvertRightHint},
};

}  // namespace

CConvertModeDialog::CConvertModeDialog(int files, QWidget* parent) : QDialog(parent), m_modes(new QButtonGroup(this)) {
    setObjectName("convertModeDialog");
    setWindowTitle(Tr(kConvertModeTitle));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(Tr(kConvertModeIntro).arg(files), this);
    layout->addWidget(intro);
    for (const ModeChoice& choice : kChoices) {
        // Each button reads: translated mode name, the separator, the translated hint.
        auto* button = new QRadioButton(Tr(ModeText(choice.mode)) + Tr(kStepFileSeparator) + Tr(choice.hint),
                                        this);
        // The button's id is the mode's integer value, which is what lets Mode() cast checkedId
        // back to a ConvertMode.
        m_modes->addButton(button, static_cast<int>(choice.mode));
        layout->addWidget(button);
    }
    // Fit is checked from the start; radio buttons in an exclusive group cannot be unchecked by a
    // click, so one mode is always checked.
    m_modes->button(static_cast<int>(ConvertMode::Fit))->setChecked(true);
    auto* buttons = new QDialogButtonBox(this);
    // Go is the default button, so Enter accepts with the checked mode.
    buttons->addButton(Tr(kConvertModeGo), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Tr(kConvertModeBack), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Valid only because every id in the group was set from a ConvertMode value.
ConvertMode CConvertModeDialog::Mode() const { return static_cast<ConvertMode>(m_modes->checkedId()); }

std::optional<ConvertMode> CConvertModeDialog::Ask(int files, QWidget* parent) {
    // Modal, on the stack: exec returns only when the dialog closes, and the dialog is gone when
    // Ask returns.
    CConvertModeDialog dialog(files, parent);
    // Back, Escape or closing the window all reject, giving nothing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Mode();
}
