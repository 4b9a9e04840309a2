// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include <QCoreApplication>
#include <QTranslator>

#include "configstore.h"

QString resolveLanguage(const QStringList& arguments)
{
    static const QString kOption = QStringLiteral("-language=");
    QString language = getCfgValue("global", "language", QStringLiteral("chinese"));
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(kOption))
            language = arguments.at(i).mid(kOption.size());
    }
    if (language != QLatin1String("english"))
        language = QStringLiteral("chinese");
    saveCfgValue("global", "language", language);
    return language;
}

int installTranslations(const QString& language, QTranslator& qtTranslator, QTranslator& programTranslator)
{
    if (language == QLatin1String("english")) {
        if (programTranslator.load(QStringLiteral(":translation/Scanner_zh_EN.qm")))
            QCoreApplication::installTranslator(&programTranslator);
        return 20127;
    }
    if (qtTranslator.load(QStringLiteral(":translation/qt_zh_CN.qm")))
        QCoreApplication::installTranslator(&qtTranslator);
    if (programTranslator.load(QStringLiteral(":translation/Scanner_zh_CN.qm")))
        QCoreApplication::installTranslator(&programTranslator);
    return 936;
}
