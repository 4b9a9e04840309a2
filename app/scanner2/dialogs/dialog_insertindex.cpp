// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_insertindex.h"
#include "ui_dialog_insertindex.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>

#include "configstore.h"

Dialog_InsertIndex::Dialog_InsertIndex(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_InsertIndex)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));

    // Button ids equal the stored insert types, so the id a click reports can be kept and saved
    // unchanged.
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_group->addButton(ui->rbtn_beforeFirst, 0);
    m_group->addButton(ui->rbtn_beforeCurrent, 1);
    m_group->addButton(ui->rbtn_afterCurrent, 2);
    m_group->addButton(ui->rbtn_afterLast, 3);

    m_insertType = getCfgValue("insertScan", "insertType", 3);
    // Any stored value but 0, 1 or 2 checks button 3; e.g. a stored -1 shows "after the last
    // page".
    const int shown = (m_insertType >= 0 && m_insertType <= 2) ? m_insertType : 3;
    m_group->button(shown)->setChecked(true);

    // idClicked comes only from user clicks, not from the setChecked above, so m_insertType
    // changes only when a button is pressed.
    connect(m_group, &QButtonGroup::idClicked, this,
            &Dialog_InsertIndex::onTypeClicked);
}

Dialog_InsertIndex::~Dialog_InsertIndex()
{
    delete ui;
}

void Dialog_InsertIndex::onTypeClicked(int id)
{
    m_insertType = id;
}

void Dialog_InsertIndex::accept()
{
    // Only acceptance writes the choice; a cancel or close leaves the stored value as it was.
    saveCfgValue("insertScan", "insertType", m_insertType);
    QDialog::accept();
}
