// SPDX-License-Identifier: GPL-3.0-or-later
// The tool bar's page field. It shows "page/total"; on focus it keeps only
// the page number and selects it, so typing replaces it at once.
#pragma once

#include <QLineEdit>

class KxLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit KxLineEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};
