// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up steps: the interface language, the files named on the
// command line, and the one running instance per user.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QTranslator;
class MainWindow;

// Reads "global" / "language", applies every "-language=" argument after the
// program name (the last one wins), normalises to "english" or "chinese" and
// writes the result back, so a language given once persists.
QString resolveLanguage(const QStringList& arguments);

// Loads the translations of the language into the two translators and
// installs those that loaded. Returns the code page for the text library:
// 20127 for English, 936 for Chinese.
int installTranslations(const QString& language, QTranslator& qtTranslator, QTranslator& programTranslator);

// The files to open from the command line ("Open with" in a file manager):
// every argument after the program name that is a path or a file:// URL,
// made absolute against workingDir. Options ("-language=...", anything else
// starting with "-" before a "--") and URLs of other schemes are skipped.
QStringList fileArguments(const QStringList& arguments, const QString& workingDir);

// One program at a time per user. The first instance holds a lock in the
// user's runtime folder and listens on a local socket beside it; a later
// start hands its files to that instance, which opens them and comes to the
// front, and exits. Only a peer of the same user is listened to.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR, or Qt's private runtime folder when it is not set.
    static QString runtimeFolder();

    // True when this process is the first instance (or the lock cannot be
    // had at all, when it runs on its own); it then listens for later ones.
    bool claim();
    // For a later instance: gives files to the first one; true once it has
    // taken them. False when it does not answer within timeoutMs.
    bool handOver(const QStringList& files, int timeoutMs = 10000);

signals:
    // A later start handed these files over (possibly none).
    void filesReceived(const QStringList& files);

private:
    void onNewConnection();

    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

// What the first instance does with a later start: the window opens the
// files and comes to the front.
void connectInstanceToWindow(SingleInstance& instance, MainWindow& window);
