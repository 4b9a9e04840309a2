// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphicstextedit.h"

#include <QFontMetrics>
#include <QTextDocument>

GraphicsTextEdit::GraphicsTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setStyleSheet(QStringLiteral("QTextEdit{background-color: transparent; border: 3px solid red;}"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptRichText(false);
    // Lines are not wrapped: the box grows to the longest one instead.
    setLineWrapMode(QTextEdit::NoWrap);
    viewport()->setWindowFlags(Qt::FramelessWindowHint);
    connect(this, &QTextEdit::textChanged, this, &GraphicsTextEdit::on_textChanged);
}

void GraphicsTextEdit::setDefeaultColor(const QColor& color)
{
    m_defaultColor = color;
    setTextColor(color);
}

void GraphicsTextEdit::on_textChanged()
{
    const QString text = toPlainText();
    if (text.isEmpty()) {
        setTextColor(m_defaultColor);
        return;
    }

    // Grow to the text, never shrink: the box stays where the user put it
    // and only reaches further right and down.
    const QFontMetrics metrics(font());
    int longest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        longest = qMax(longest, metrics.horizontalAdvance(line));
    const int textHeight = document()->lineCount() * metrics.lineSpacing();

    int w = width();
    int h = height();
    if (longest + 19 >= w)
        w = longest + 20;
    if (textHeight + 39 >= h)
        h = textHeight + 40;
    if (w != width() || h != height())
        resize(w, h);
}
