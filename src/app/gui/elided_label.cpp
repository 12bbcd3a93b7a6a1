// SPDX-License-Identifier: GPL-3.0-or-later
#include "elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QSize>

// The fixed vertical policy keeps the label to the height of one line.
CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize CElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The preferred width fits the lead and the whole body, plus 2 pixels; the height is the
    // minimum's.
    return {fontMetrics().horizontalAdvance(m_lead + m_body) + margins.left() + margins.right() + 2,
            minimumSizeHint().height()};
}

// Never so narrow that nothing of the long text shows; keeps its line while empty.
QSize CElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // The width of the lead plus twelve 'x's; the height is one text line even while both texts
    // are empty.
    return {fontMetrics().horizontalAdvance(m_lead + QString(12, QLatin1Char('x'))) + margins.left() +
                margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void CElidedLabel::SetTexts(const QString& lead, const QString& body) {
    m_lead = lead;
    m_body = body;
    // The body's length changes the size hint, so the layout is told to read it again.
    updateGeometry();
    Elide();
}

void CElidedLabel::resizeEvent(QResizeEvent* event) {
    // The base class runs first, so contentsRect already has the new width when Elide reads it.
    QLabel::resizeEvent(event);
    Elide();
}

void CElidedLabel::Elide() {
    const QFontMetrics metrics = fontMetrics();
    // The room left for the body after the lead; when the lead alone is wider, the room is clamped
    // to 0 below.
    const int room = contentsRect().width() - metrics.horizontalAdvance(m_lead);
    setText(m_lead + metrics.elidedText(m_body, Qt::ElideMiddle, std::max(room, 0)));
}
