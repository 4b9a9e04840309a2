// SPDX-License-Identifier: GPL-3.0-or-later
// The open pages on a black screen, with navigation buttons and an exit
// button that float over the image and fade out while the mouse rests.
// Browsing here does not move the main window's current item.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class Dialog_FullScreen;
}

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

class Dialog_FullScreen : public QDialog
{
    Q_OBJECT

public:
    // fileNames: every item of the strip in order; currIndex and multiIndex:
    // the file and page to show first (-1 for none). With a main window,
    // leaving emits exitRequested() once and the window takes the dialog
    // down; without one (null), leaving only closes the dialog.
    Dialog_FullScreen(QWidget* mainWindow, const QStringList& fileNames, int currIndex, int multiIndex);
    ~Dialog_FullScreen() override;

    int getMultiPageCount();
    void showImage();
    void setBtnOpacity(double opacity);
    void setBtnEnable();

    int currIndex() const { return m_currIndex; }
    int multiIndex() const { return m_multiIndex; }
    int pageCount() const { return m_pageCount; }

signals:
    void exitRequested();

public slots:
    // Escape or closing the window any other way leaves full screen too,
    // so the hidden main window always comes back.
    void reject() override;

private slots:
    void on_btn_exit_clicked();
    void on_btn_prePage_clicked();
    void on_btn_nextPage_clicked();
    void on_btn_pre_clicked();
    void on_btn_next_clicked();

private:
    // Wired by pointer in the constructor; kept out of the slot table so the
    // form's by-name wiring does not look for objects called "hide" and so on.
    void on_hide();
    void on_escape();
    void on_mousePos(int x, int y);

    void showFile(int index);

    Ui::Dialog_FullScreen* ui;
    bool m_exitThroughOwner = false;
    QStringList m_fileList;
    QString m_currFilePath;
    int m_currIndex = -1;
    int m_pageCount = 0;
    int m_multiIndex = -1;
    QTimer* m_hideTimer = nullptr;
    QGraphicsOpacityEffect* m_panelEffect = nullptr;
    QGraphicsOpacityEffect* m_exitEffect = nullptr;
    QPropertyAnimation* m_panelAnimation = nullptr;
    QPropertyAnimation* m_exitAnimation = nullptr;
};
