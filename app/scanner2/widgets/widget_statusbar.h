// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's status line: device messages, page number, image size
// and depth, mouse position in image pixels, and the zoom with its two
// zoom buttons.
#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class Widget_StatusBar;
}

class QAction;
class QLabel;
class QToolBar;

class Widget_StatusBar : public QWidget
{
    Q_OBJECT

public:
    // zoomIn goes left of the zoom text, zoomOut right of it.
    Widget_StatusBar(QAction* zoomIn, QAction* zoomOut, QWidget* parent = nullptr);
    ~Widget_StatusBar() override;

    // "current/count", current counted from 1; index -1 shows 0.
    void setPageInfo(int count, int index);
    void setPixelInfo(int width, int height, int bits);
    void setMousePosInfo(int x, int y);
    // scale 1.0 is 100 %.
    void setScale(double scale);
    void setDeviceStatusInfo(const QString& text, bool error);

    // The texts as they are formatted, shared with whoever needs the same form.
    static QString pageText(int count, int index);
    static QString scaleText(double scale);

signals:
    void statusInfoDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::Widget_StatusBar* ui;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_lblZoom = nullptr;
};
