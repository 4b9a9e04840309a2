// SPDX-License-Identifier: GPL-3.0-or-later
// The resource list rcc compiles, written by the build-time image tools.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

// Writes path listing files (relative to its folder) under the prefix "/";
// false when it cannot be written.
inline bool writeResourceList(const QString& path, const QStringList& files)
{
    QFile qrc(path);
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const QString& f : files)
        out << "  <file>" << f << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    out.flush();
    return qrc.error() == QFileDevice::NoError;
}
