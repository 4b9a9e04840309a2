// SPDX-License-Identifier: GPL-3.0-or-later
// The program's log files: listed, opened with the desktop's viewer, copied
// elsewhere (never over an existing file) and deleted.
#pragma once

#include <QDialog>
#include <QStringList>

namespace Ui {
class Dialog_LogManager;
}

class QListWidgetItem;

class Dialog_LogManager : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_LogManager(QWidget* parent = nullptr);
    ~Dialog_LogManager() override;

    // The base library's log folder, ending with "/".
    static QString logDirectory();
    // Names of the log files ("*.log", regular files) lying directly in dir.
    static QStringList logFileNames(const QString& dir);
    // Copies the named files of the log folder into target without replacing
    // anything there; returns how many were not copied.
    static int exportLogs(const QStringList& names, const QString& target);

private slots:
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_btn_export_clicked();
    void on_btn_clear_clicked();
    void on_btn_cancel_clicked();

private:
    void fillList();

    Ui::Dialog_LogManager* ui;
    QString m_logDir;
};
