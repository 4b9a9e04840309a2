// SPDX-License-Identifier: GPL-3.0-or-later
// The text editor that the image editor places on its page: transparent,
// framed in red while it is open, and growing with what is typed in it.
#pragma once

#include <QColor>
#include <QTextEdit>

class GraphicsTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit GraphicsTextEdit(QWidget* parent = nullptr);

    // The colour new text is typed in; it comes back whenever the editor is
    // emptied, since an empty document forgets the last character format.
    void setDefeaultColor(const QColor& color);
    QColor defaultColor() const { return m_defaultColor; }

    // Width of the red frame around the typed text.
    static constexpr int BorderWidth = 3;

public slots:
    void on_textChanged();

private:
    QColor m_defaultColor = Qt::red;
};
