// SPDX-License-Identifier: GPL-3.0-or-later
// The multiple rotation's progress window: runs the rotation job, shows how
// far it got, asks the strip to refresh each rewritten file, stops it on
// request and reports its one result.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "multirotatejob.h"

namespace Ui {
class Dialog_MultiRotateImageFile;
}

class Dialog_MultiRotateImageFile : public QDialog
{
    Q_OBJECT

public:
    // Starts turning the files at once.
    Dialog_MultiRotateImageFile(const QStringList& files, int rotation, QWidget* parent = nullptr);
    // Waits for a worker that still runs.
    ~Dialog_MultiRotateImageFile() override;

    // Text of a failed result (the main window's result texts).
    void setResultText(std::function<QString(unsigned int)> resultText) { m_resultText = std::move(resultText); }
    const MultiRotateJob& job() const { return m_job; }

signals:
    // On the interface thread: this file was rewritten; its item needs refreshing.
    void refreshImageFile(const QString& fileName);
    // Relayed from the worker.
    void updateProgress(int index);
    void updateImageFile(QString fileName);
    void finish(int result);

public slots:
    void on_updateProgress(int index);
    void on_updateImageFile(QString fileName);
    void on_finish(int result);

private slots:
    void on_pushButton_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::Dialog_MultiRotateImageFile* ui;
    MultiRotateJob m_job;
    std::function<QString(unsigned int)> m_resultText;
    bool m_finished = false;
};
