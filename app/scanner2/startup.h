// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up steps that settle the interface language.
#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// Reads "global" / "language", applies every "-language=" argument after the
// program name (the last one wins), normalises to "english" or "chinese" and
// writes the result back, so a language given once persists.
QString resolveLanguage(const QStringList& arguments);

// Loads the translations of the language into the two translators and
// installs those that loaded. Returns the code page for the text library:
// 20127 for English, 936 for Chinese.
int installTranslations(const QString& language, QTranslator& qtTranslator, QTranslator& programTranslator);
