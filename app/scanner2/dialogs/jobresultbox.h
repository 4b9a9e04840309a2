// SPDX-License-Identifier: GPL-3.0-or-later
// The last word of a job's progress window.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

// The window closes first; then the job's result shows in an information
// box of its own, a child of the window, until the user answers it. The
// details (for example the files written) go below the text.
inline void closeAndShowResult(QDialog* progress, const QString& title, const QString& text,
                               const QString& details = QString())
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, progress);
    if (!details.isEmpty())
        box.setInformativeText(details);
    progress->close();
    box.exec();
}
