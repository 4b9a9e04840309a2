// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_statusbar.h"
#include "ui_widget_statusbar.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QToolBar>
#include <cmath>

Widget_StatusBar::Widget_StatusBar(QAction* zoomIn, QAction* zoomOut, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::Widget_StatusBar)
{
    ui->setupUi(this);

    // The zoom actions and their percentage share a small fixed-height tool bar, placed at the
    // right end of the status layout.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbar_zoom"));
    m_toolBar->setFixedHeight(20);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar{border: 0px; spacing: 0px}"));

    m_lblZoom = new QLabel(QStringLiteral("0%"), m_toolBar);
    m_lblZoom->setObjectName(QStringLiteral("lbl_zoom"));
    m_lblZoom->setFixedWidth(40);
    m_lblZoom->setAlignment(Qt::AlignCenter);

    // Either action may be null. The label is added regardless, so the zoom text shows even
    // without buttons.
    if (zoomIn)
        m_toolBar->addAction(zoomIn);
    m_toolBar->addWidget(m_lblZoom);
    if (zoomOut)
        m_toolBar->addAction(zoomOut);
    ui->horizontalLayout->addWidget(m_toolBar, 0, Qt::AlignRight | Qt::AlignVCenter);

    // Until the first update the fields name what they will show.
    ui->lbl_page->setText(tr("page"));
    ui->lbl_size->setText(tr("size"));
    ui->lbl_mousePos->setText(tr("mousePos"));
    m_lblZoom->setText(tr("zoom"));

    // The filter turns a double click on the device status label into statusInfoDblClick (see
    // eventFilter).
    ui->lbl_devSts->installEventFilter(this);
}

Widget_StatusBar::~Widget_StatusBar()
{
    qDebug() << "~Widget_StatusBar";
    delete ui;
}

QString Widget_StatusBar::pageText(int count, int index)
{
    // Index 0 of 5 gives "1/5", and any negative index gives "0/5".
    return QStringLiteral("%1/%2").arg(index < 0 ? 0 : index + 1).arg(count);
}

QString Widget_StatusBar::scaleText(double scale)
{
    // Truncated toward zero; the tiny bias keeps 0.29 from reading 28 %
    // through binary rounding while 0.999 still reads 99 %.
    const double percent = scale * 100.0;
    // The bias points away from zero on both sides, so truncation is symmetric. For example, 0.5
    // gives "50%" and -0.29 gives "-29%".
    const double bias = percent >= 0 ? 1e-9 : -1e-9;
    return QStringLiteral("%1%").arg(static_cast<long long>(std::trunc(percent + bias)));
}

void Widget_StatusBar::setPageInfo(int count, int index)
{
    ui->lbl_page->setText(pageText(count, index));
}

void Widget_StatusBar::setPixelInfo(int width, int height, int bits)
{
    // For example, 2480, 3508 and 24 read "2480*3508*24".
    ui->lbl_size->setText(QStringLiteral("%1*%2*%3").arg(width).arg(height).arg(bits));
}

void Widget_StatusBar::setMousePosInfo(int x, int y)
{
    ui->lbl_mousePos->setText(QStringLiteral("X:%1, Y:%2").arg(x).arg(y));
}

void Widget_StatusBar::setScale(double scale)
{
    m_lblZoom->setText(scaleText(scale));
}

void Widget_StatusBar::setDeviceStatusInfo(const QString& text, bool error)
{
    QPalette pal = ui->lbl_devSts->palette();
    // Only the text colour changes. It is set on every call, so a later normal message turns an
    // earlier red error back to black.
    pal.setColor(QPalette::WindowText, error ? Qt::red : Qt::black);
    ui->lbl_devSts->setPalette(pal);
    ui->lbl_devSts->setText(text);
    // A long text (a path) is cut at the label's edge rather than widening
    // the window; the whole of it is in the tool tip.
    ui->lbl_devSts->setToolTip(text);
}

bool Widget_StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lbl_devSts && event->type() == QEvent::MouseButtonDblClick) {
        emit statusInfoDblClick();
        // Returning true consumes the double click. Other events, and events of other watched
        // objects, go on to the base filter.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
