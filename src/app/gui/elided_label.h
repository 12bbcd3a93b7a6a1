// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QString>

// A one-line label that shows a fixed lead text and, after it, as much of a long
// text (a path) as fits, cut in the middle with "…". It asks for the width of the
// whole text and makes do with the lead and a few characters.
class CElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit CElidedLabel(QWidget* parent = nullptr);

    void SetTexts(const QString& lead, const QString& body);
    QString Lead() const { return m_lead; }
    QString Body() const { return m_body; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString m_lead;
    QString m_body;
};
