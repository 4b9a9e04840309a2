// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_multirotate.h"
#include "ui_dialog_multirotate.h"

#include <QButtonGroup>
#include <QPushButton>

Dialog_MultiRotate::Dialog_MultiRotate(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_MultiRotate)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));

    m_rotationGroup = new QButtonGroup(this);
    m_rotationGroup->setObjectName("rotationGroup");
    // Rotation ids follow the button order 90, 180, minus 90, and getRotation hands the id on as
    // it is.
    m_rotationGroup->addButton(ui->rbtn_90, 0);
    m_rotationGroup->addButton(ui->rbtn_180, 1);
    m_rotationGroup->addButton(ui->rbtn_minus90, 2);
    m_pageGroup = new QButtonGroup(this);
    m_pageGroup->setObjectName("pageGroup");
    // Page ids are the Pages values, so getPageType can be compared with them directly.
    m_pageGroup->addButton(ui->rbtn_current, Pages_Current);
    m_pageGroup->addButton(ui->rbtn_selected, Pages_Selected);
    m_pageGroup->addButton(ui->rbtn_odd, Pages_Odd);
    m_pageGroup->addButton(ui->rbtn_even, Pages_Even);
    m_pageGroup->addButton(ui->rbtn_all, Pages_All);
    // The checked defaults match the initial m_rotation and m_pageType of 0; setChecked emits no
    // idClicked, so the members would not follow a different default.
    ui->rbtn_90->setChecked(true);
    ui->rbtn_current->setChecked(true);
    connect(m_rotationGroup, &QButtonGroup::idClicked, this,
            &Dialog_MultiRotate::on_rotation_rbtn_clicked);
    connect(m_pageGroup, &QButtonGroup::idClicked, this,
            &Dialog_MultiRotate::on_page_rbtn_clicked);
}

Dialog_MultiRotate::~Dialog_MultiRotate()
{
    delete ui;
}

void Dialog_MultiRotate::on_rotation_rbtn_clicked(int id)
{
    // Both groups are exclusive by default, so the last clicked id is the single choice.
    m_rotation = id;
}

void Dialog_MultiRotate::on_page_rbtn_clicked(int id)
{
    m_pageType = id;
}
