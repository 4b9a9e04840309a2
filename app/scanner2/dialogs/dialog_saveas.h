// SPDX-License-Identifier: GPL-3.0-or-later
// The Save / Save As file dialog: an embedded file dialog over the ten output
// formats, the compression options and the date subfolder.
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class Dialog_SaveAs;
}

class QFileDialog;

class Dialog_SaveAs : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_SaveAs(bool isSaveAs, QWidget* parent = nullptr);
    ~Dialog_SaveAs() override;

    // The chosen path, with its extension, once the dialog was accepted.
    QString getSavePath() const { return m_savePath; }
    // The "saveParam" options, read afresh from the configuration.
    int getJpegQuality() const;
    int getTiffCompressionBW() const;
    int getTiffCompression() const;
    int getTiffQuality() const;

    void set_current_directory(const QString& dir);

    // The embedded file dialog (for the tests and for callers that preselect).
    QFileDialog* fileDialog() const { return m_fileDialog; }
    int formatIndex() const { return m_formatIndex; }

    // Folder name used for the date subfolder at the given moment.
    static QString dateSubFolderName(const class QDateTime& when);

private slots:
    void on_btn_option_clicked();

private:
    // Wired by hand to the embedded dialog's signals.
    void on_dialog_accepted();
    void on_filterSelected(const QString& filter);
    // Works out the final path when the file dialog accepts; false keeps
    // the user choosing (a replacement was declined).
    bool preparePath();

    Ui::Dialog_SaveAs* ui;
    QFileDialog* m_fileDialog = nullptr;
    int m_formatIndex = 0;
    QString m_savePath;
    QString m_pendingPath;
    QString m_pendingFolder;
};
