// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTranslator>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include "KxBase.h"
#include "configstore.h"
#include "mainwindow.h"

QString resolveLanguage(const QStringList& arguments)
{
    static const QString kOption = QStringLiteral("-language=");
    QString language = getCfgValue("global", "language", QStringLiteral("chinese"));
    // The loop starts at 1 to skip the program name and keeps overwriting, so the stored value is
    // only a starting default for the arguments.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(kOption))
            language = arguments.at(i).mid(kOption.size());
    }
    // Any other value, such as a misspelt name or "English" in another case, becomes "chinese", so
    // the value saved and returned is always one of the two.
    if (language != QLatin1String("english"))
        language = QStringLiteral("chinese");
    saveCfgValue("global", "language", language);
    return language;
}

int installTranslations(const QString& language, QTranslator& qtTranslator, QTranslator& programTranslator)
{
    // For English only the program's translator is loaded; the Qt translator stays uninstalled, so
    // Qt's own dialogs are left untranslated.
    if (language == QLatin1String("english")) {
        // A translation that fails to load is simply not installed, and the code page is still
        // returned, so a missing resource never stops start-up.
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

QStringList fileArguments(const QStringList& arguments, const QString& workingDir)
{
    QStringList files;
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Empty arguments are dropped before the "--" test, so they neither count as options nor
        // end them.
        if (arg.isEmpty())
            continue;
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.startsWith('-'))
            continue;
        QString path;
        if (arg.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            QUrl url(arg);
            // A "localhost" host counts as no host, so such a URL is still accepted as a local
            // file.
            if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
                url.setHost(QString());
            // A file on another host is not a local file.
            if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
                continue;
            path = url.toLocalFile();
        } else if (arg.contains(QLatin1String("://"))) {
            continue; // http:// and the like: nothing this program opens
        } else {
            path = arg;
        }
        if (path.isEmpty())
            continue;
        // Relative paths resolve against workingDir rather than the process's current folder, and
        // cleanPath collapses "." and ".." segments.
        files << QDir::cleanPath(QDir(workingDir).absoluteFilePath(path));
    }
    return files;
}

// ---------------------------------------------------------------------------
// One instance per user

namespace {

const quint32 kHandOverMagic = 0x4f52564f; // "ORVO"
// The magic and version lead every message; the receiver aborts a connection whose pair differs,
// so that later start gets no answer and handOver returns false.
const quint32 kHandOverVersion = 1;
// A hand-over is a list of paths: anything larger is not one.
const qint64 kHandOverMaxBytes = 4 * 1024 * 1024;
// The only reply the first instance sends, once a whole message has been read; handOver returns
// true on this byte alone.
const char kTookThem = 'k';

// Whether the peer of a local socket is this user.
bool peerIsThisUser(QLocalSocket* socket)
{
    // SO_PEERCRED gives the credentials of the process at the other end; failing to get the
    // descriptor or the credentials counts as a different user.
    struct ucred cred;
    socklen_t len = sizeof cred;
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

} // namespace

// Only the paths are worked out here; nothing is opened or created until claim().
SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
    const QString dir = runtimeFolder();
    m_lockPath = dir + QStringLiteral("/orvoscan.lock");
    m_socketPath = dir + QStringLiteral("/orvoscan.socket");
}

// Closing the lock descriptor releases the flock, which lets the next start become the first
// instance.
SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close(); // removes the socket file
        delete m_server;
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::runtimeFolder()
{
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return QDir::cleanPath(xdg);
    // Qt makes a folder of the user's own (mode 0700) when the variable is unset.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

bool SingleInstance::claim()
{
    // Creates the runtime folder if needed; a failure here surfaces as the open below failing.
    QDir().mkpath(QFileInfo(m_lockPath).path());
    const QByteArray lockName = QFile::encodeName(m_lockPath);
    // O_NOFOLLOW refuses a symbolic link at the lock path, and mode 0600 keeps a newly made lock
    // file readable by its owner only.
    m_lockFd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        KxBase_WriteInfo(2, "single instance: no lock file in the runtime folder (errno %d); running on its own", errno);
        return true;
    }
    // LOCK_NB makes a lock already held fail at once instead of waiting for the first instance to
    // exit.
    if (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return false; // the first instance holds it (the lock goes with its process)
    }
    // A socket left by an instance that crashed is stale: the lock says so.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    // The socket file is restricted to its owner; onNewConnection still checks each peer's user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    // A failed listen is only logged: this process stays the first instance, but later starts
    // cannot hand files to it.
    if (!m_server->listen(m_socketPath))
        KxBase_WriteInfo(2, "single instance: cannot listen on the runtime socket: %s",
                         m_server->errorString().toUtf8().constData());
    return true;
}

void SingleInstance::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            KxBase_WriteInfo(2, "single instance: a peer of another user was turned away");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The socket deletes itself on disconnect; the guard turns null then, so the lambda never
        // touches a deleted socket.
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard]() {
            if (!guard)
                return;
            QLocalSocket* socket = guard.data();
            // Checked on every readyRead against all bytes buffered so far, before anything is
            // parsed.
            if (socket->bytesAvailable() > kHandOverMaxBytes) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.setVersion(QDataStream::Qt_5_15);
            // If the data runs short, commitTransaction rolls the read position back, so the next
            // readyRead parses from the start again with more bytes.
            in.startTransaction();
            quint32 magic = 0, version = 0;
            QStringList files;
            in >> magic >> version >> files;
            if (!in.commitTransaction())
                return; // not all there yet
            if (magic != kHandOverMagic || version != kHandOverVersion) {
                socket->abort();
                return;
            }
            // The answer goes out before the files are handled, so the later instance can exit
            // without waiting for them to open.
            socket->write(&kTookThem, 1);
            socket->flush();
            // Handled once this socket's signal has returned: opening the
            // files may ask something (a modal box), and the socket may be
            // gone by the time the answer comes.
            QMetaObject::invokeMethod(
                this, [this, files]() { emit filesReceived(files); }, Qt::QueuedConnection);
        });
    }
}

// One clock covers connecting and waiting for the answer, while the write wait gets the full
// timeoutMs of its own; each connect attempt can take 500 ms plus a 100 ms pause, so giving up may
// overshoot timeoutMs by up to about that much.
bool SingleInstance::handOver(const QStringList& files, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    // The first instance may still be starting: try until it listens.
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(500))
            break;
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        // Magic, version and stream version must match what onNewConnection reads, or the first
        // instance aborts the connection.
        out << kHandOverMagic << kHandOverVersion << files;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The remaining time is recomputed each round: with timeoutMs 10000 and 9700 ms already spent,
    // the wait gets 300 ms.
    while (socket.bytesAvailable() < 1) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            return false;
    }
    char answer = 0;
    // An abort from the first instance closes the socket without the byte, so the read fails and
    // this returns false.
    return socket.read(&answer, 1) == 1 && answer == kTookThem;
}

void connectInstanceToWindow(SingleInstance& instance, MainWindow& window)
{
    // The window is the connection's context object, so the connection ends when the window is
    // destroyed.
    QObject::connect(&instance, &SingleInstance::filesReceived, &window, [&window](const QStringList& files) {
        window.bringToFront();
        window.openFiles(files);
    });
}
