// SPDX-License-Identifier: GPL-3.0-or-later
// Asks for the name of a scan-into-folder scheme. White space is removed
// from what is typed; an empty name is refused and the dialog stays open.
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class Dialog_Input;
}

class Dialog_Input : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_Input(QWidget* parent = nullptr);
    ~Dialog_Input() override;

    // The value the dialog starts with, shown and selected.
    void init_value(const QString& value);
    void setEditText(const QString& text);
    // The accepted name (or the initial value when nothing was accepted).
    QString get_inputting_value() const { return m_value; }
    // The field as typed.
    QString getText() const;

private slots:
    void on_pbtn_ok_clicked();
    void on_pbtn_cancel_clicked();

private:
    Ui::Dialog_Input* ui;
    QString m_value;
};
