// SPDX-License-Identifier: GPL-3.0-or-later
// "Batch scanning": where pages scanned into a folder go and how they are
// named, kept as named configuration schemes in the "aquire" section of the
// configuration and one section per scheme. The scan reads getSaveParam()
// once the dialog is accepted; the tool bar's selector makes a scheme
// current through setConfig() without showing the dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "scansession.h"

namespace Ui {
class Dialog_AquireInto;
}

class QComboBox;

class Dialog_AquireInto : public QDialog
{
    Q_OBJECT

public:
    // index: the start index to propose (the running index of the last scan
    // into a folder), -1 to keep the scheme's.
    explicit Dialog_AquireInto(int index, QWidget* parent = nullptr);
    ~Dialog_AquireInto() override;

    AquireIntoSaveParam getSaveParam() const;
    // "aquire" / "currentKeyName".
    static QString getCurrentCfgName();
    // The first entry of every scheme list, and the default scheme's section.
    static QString defaultSchemeName();
    // Fills a scheme list: the default scheme, then the stored names with the
    // current one selected. afterDefault runs once the default entry is in.
    static void fillSchemeList(QComboBox* box, const std::function<void()>& afterDefault = {});
    // The folder a scheme without one scans into.
    static QString defaultAquireIntoPath();

    void setCfgBaseOnSection(const QString& name);
    void saveCfgBaseOnSection(const QString& name);
    // Makes a listed scheme current; an unknown name does nothing.
    void setConfig(const QString& name);
    void replaceCfgName(const QString& oldName, const QString& newName);

signals:
    void reloadAcquireIntoCfg();

private slots:
    void on_comboBox_cfgScheme_currentTextChanged(const QString& text);
    void on_pbtn_foundScheme_clicked();
    void on_pbtn_changeName_clicked();
    void on_pbtn_delete_clicked();
    void on_pbtn_deleteAll_clicked();
    void on_pushButton_save_clicked();
    void on_pbtn_restore_clicked();
    void on_btn_directory_clicked();
    void on_btn_option_clicked();
    void on_cbox_format_currentIndexChanged(int index);
    void on_cbtn_multiFile_toggled(bool checked);
    void on_radio_multiCustom_toggled(bool checked);
    void on_lineEdit_directory_textChanged(const QString& text);
    void on_pushButton_okAndScan_clicked();
    void on_pushButton_Cancel_clicked();
    void updateExample();

private:
    // A name no scheme may take: one that is listed, or a section the
    // program keeps its own settings in.
    bool isNameTaken(const QString& name) const;
    void updateEnableStates();

    Ui::Dialog_AquireInto* ui;
};
