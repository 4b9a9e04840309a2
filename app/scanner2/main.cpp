// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTranslator>

#include "KxBase.h"
#include "lang.h"
#include "mainwindow.h"
#include "startup.h"

namespace {

// Debug lines of the widgets belong in the log file, not on the user's
// terminal; warnings and worse go to both.
QtMessageHandler s_defaultHandler = nullptr;

void messageToLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    KxBase_WriteInfo(2, "%s", text.toUtf8().constData());
    if (type != QtDebugMsg && type != QtInfoMsg && s_defaultHandler)
        s_defaultHandler(type, context, text);
}

} // namespace

int main(int argc, char* argv[])
{
    s_defaultHandler = qInstallMessageHandler(messageToLog);
    QApplication app(argc, argv);

    // One program per user: a later start gives its files to the running
    // one and ends here, before it touches the configuration or the cache.
    const QStringList files = fileArguments(QCoreApplication::arguments(), QDir::currentPath());
    SingleInstance instance;
    if (!instance.claim()) {
        if (instance.handOver(files))
            return 0;
        KxBase_WriteInfo(2, "the running instance did not answer; starting another");
    }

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
        connectInstanceToWindow(instance, window);
        window.offerEarlierScans();
        window.openFiles(files);
        exitCode = app.exec();
    }
    return exitCode;
}
