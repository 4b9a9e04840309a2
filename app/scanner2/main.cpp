// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTranslator>

#include "lang.h"
#include "mainwindow.h"
#include "startup.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    lang_initialize(0);

    QString language = resolveLanguage(QCoreApplication::arguments());

    QTranslator qtTranslator;
    QTranslator programTranslator;
    lang_set_code_page(installTranslations(language, qtTranslator, programTranslator));

    int exitCode = 0;
    {
        MainWindow window(language);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect s = screen->geometry();
            const QRect w = window.geometry();
            window.move(s.x() + (s.width() - w.width()) / 2, s.y() + (s.height() - w.height()) / 2);
        }
        window.show();
        exitCode = app.exec();
    }
    return exitCode;
}
