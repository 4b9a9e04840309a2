// SPDX-License-Identifier: GPL-3.0-or-later
#include "kxlineedit.h"

KxLineEdit::KxLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

// For "3/12" only "3" is kept. A text with no slash stays whole and is still selected.
void KxLineEdit::focusInEvent(QFocusEvent* event)
{
    const QString t = text();
    const int slash = t.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        setText(t.left(slash));
    selectAll();
    QLineEdit::focusInEvent(event);
}
