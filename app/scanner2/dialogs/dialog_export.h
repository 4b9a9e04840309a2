// SPDX-License-Identifier: GPL-3.0-or-later
// The Export dialog: an embedded file dialog over the ten output formats,
// which items to export (the chosen ones, all, or a typed page range), one
// document or one file per page, and the compression options.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "custom_file_dlg.h"

namespace Ui {
class Dialog_Export;
}

class QButtonGroup;

class Dialog_Export : public QDialog, public custom_file_dlg<Dialog_Export>
{
    Q_OBJECT

public:
    // pageCount: items in the strip; chosenIndexs: the selected ones (from 0).
    Dialog_Export(int pageCount, const std::vector<int>& chosenIndexs, QWidget* parent = nullptr);
    ~Dialog_Export() override;

    QString getSavePath() const { return m_savePath; }
    QString getSaveName() const { return m_saveName; }
    QString getSaveExt() const { return m_saveExt; }
    void getSaveIndexs(std::vector<int>& indexs) const { indexs = m_saveIndexs; }
    bool isSaveAsMultiPage() const;

    // The "saveParam" options, read afresh from the configuration.
    int getJpegQuality() const;
    int getTiffCompressionBW() const;
    int getTiffCompression() const;
    int getTiffQuality() const;

    // Whether text is a legal list of pages and ranges of this document.
    bool isNominatedPagesLegal(const QString& text) const;
    // Fills the save indexes from the page-range choice.
    void makeSaveIndexs();

    void on_file_dialog_textChanged(const QString& text) override;
    void on_file_dialog_returnPressed() override;

    // The folder the file dialog opens in.
    static QString startFolder();

    QFileDialog* fileDialog() const { return m_fileDialog; }
    int formatIndex() const { return m_formatIndex; }

private slots:
    void on_btn_option_clicked();
    void on_radio_nominate_toggled(bool checked);
    void on_edit_pages_textChanged(const QString& text);

private:
    void on_dialog_accepted();
    void on_filterSelected(const QString& filter);
    void updateWarning();
    // The hidden name edit of the file dialog gets the typed name with the
    // format's extension.
    void setDialogName(const QString& typed);

    Ui::Dialog_Export* ui;
    QButtonGroup* m_rangeGroup = nullptr;
    int m_pageCount;
    std::vector<int> m_chosenIndexs;
    int m_formatIndex = 0;
    QString m_ext;
    QString m_savePath;
    QString m_saveName;
    QString m_saveExt;
    std::vector<int> m_saveIndexs;
};
