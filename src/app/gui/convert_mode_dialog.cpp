#include "convert_mode_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

struct ModeChoice {
    ConvertMode mode;
    const char* hint;
};
constexpr ModeChoice kChoices[] = {
    {ConvertMode::Fit, "整个画面放进屏幕，空出的地方填黑"},
    {ConvertMode::Fill, "画面铺满屏幕，居中裁去多出的部分"},
    {ConvertMode::RotateLeft, "横向画面向左转四分之一圈 (屏幕侧装)，再放进屏幕"},
    {ConvertMode::RotateRight, "横向画面向右转四分之一圈 (屏幕侧装)，再放进屏幕"},
};

}  // namespace

CConvertModeDialog::CConvertModeDialog(int files, QWidget* parent) : QDialog(parent), m_modes(new QButtonGroup(this)) {
    setObjectName("convertModeDialog");
    setWindowTitle(QString::fromUtf8("转换为竖屏"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QString::fromUtf8("把 %1 个文件转换为 1080×1920 竖屏 (原文件不变)：").arg(files), this);
    layout->addWidget(intro);
    for (const ModeChoice& choice : kChoices) {
        auto* button = new QRadioButton(QString::fromUtf8(ModeText(choice.mode)) + QString::fromUtf8("：") +
                                            QString::fromUtf8(choice.hint),
                                        this);
        m_modes->addButton(button, static_cast<int>(choice.mode));
        layout->addWidget(button);
    }
    m_modes->button(static_cast<int>(ConvertMode::Fit))->setChecked(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QString::fromUtf8("转换"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QString::fromUtf8("返回"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ConvertMode CConvertModeDialog::Mode() const { return static_cast<ConvertMode>(m_modes->checkedId()); }

std::optional<ConvertMode> CConvertModeDialog::Ask(int files, QWidget* parent) {
    CConvertModeDialog dialog(files, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Mode();
}
