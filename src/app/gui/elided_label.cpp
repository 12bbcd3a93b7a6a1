#include "elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumHeight(fontMetrics().height());  // keeps its line while empty
}

void CElidedLabel::SetTexts(const QString& lead, const QString& body) {
    m_lead = lead;
    m_body = body;
    // Never so narrow that nothing of the long text shows.
    setMinimumWidth(fontMetrics().horizontalAdvance(m_lead + QString(12, QLatin1Char('x'))));
    Elide();
}

void CElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void CElidedLabel::Elide() {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width() - metrics.horizontalAdvance(m_lead);
    setText(m_lead + metrics.elidedText(m_body, Qt::ElideMiddle, std::max(room, 0)));
}
