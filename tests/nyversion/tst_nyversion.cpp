// SPDX-License-Identifier: GPL-3.0-or-later
// Version-service library: the local outbox (one JSON line per event, bounded
// size, safe from several threads, crash dumps copied), the calls that need
// a server, the local version calls.
#include "testenv.h"

#include "KxVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// Derives the state folder from the log file path: the QDir is built on the file's own path, so
// cdUp lands on the folder that holds the log file. The result ends in a slash, so callers append
// file names directly and compare folders as strings.
QString stateDir()
{
    char log[512] = { 0 };
    KxBase_GetLogFilePath(log, sizeof(log));
    QDir d(QString::fromUtf8(log));
    d.cdUp();
    return d.absolutePath() + "/";
}

// The outbox lives beside the log file, and the crash copies checked further down go to the same
// folder.
QString outboxPath() { return stateDir() + "version-outbox.jsonl"; }

// Splits the outbox on newlines and parses each piece as one JSON object. Empty pieces, such as
// the one after the final newline, are skipped. A piece that fails to parse or is not an object is
// dropped and clears *allValid, so callers can assert that the file holds only whole records. A
// missing file gives an empty list and leaves allValid true.
QList<QJsonObject> outboxLines(bool* allValid = nullptr)
{
    QList<QJsonObject> out;
    if (allValid)
        *allValid = true;
    QFile f(outboxPath());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError err;
        QJsonDocument doc = QJsonDocument::fromJson(line, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            if (allValid)
                *allValid = false;
            continue;
        }
        out << doc.object();
    }
    return out;
}

} // namespace

// Qt Test runs init and cleanup around every test function, so each slot starts with a fresh
// manager and with no outbox file.
class TestNyVersion : public QObject
{
    Q_OBJECT

    KxVersionMgr m_mgr = nullptr;

private slots:
    void initTestCase()
    {
        orvotest::isolateEnvironment();
    }

    void init()
    {
        // The outbox is removed before the manager exists, so line counts in each test see only
        // that test's posts.
        QFile::remove(outboxPath());
        QCOMPARE(KxVersion_CreateMgr(&m_mgr), KX_OK);
        QVERIFY(m_mgr);
    }

    void cleanup()
    {
        // The result of the destroy call is checked, so a teardown failure is charged to the test
        // that just ran.
        QCOMPARE(KxVersion_DestroyMgr(m_mgr), KX_OK);
        m_mgr = nullptr;
    }

    // Seven kinds of event are posted in a fixed order. The outbox must then hold exactly seven
    // lines in that same order. Each line carries its event name and a UTC timestamp to the
    // second, within two minutes of now.
    void eventsReachTheOutboxWithTheirFields()
    {
        QCOMPARE(KxVersion_PostUserLoginInfo(m_mgr, "Scanner", "Orvo"), KX_OK);
        QCOMPARE(KxVersion_PostUserLogoutInfo(m_mgr, "Scanner", "Orvo"), KX_OK);
        QCOMPARE(KxVersion_PostUserCloseInfo(m_mgr, "Scanner", "Orvo"), KX_OK);
        // With a null oem, the "oem" field is expected to be JSON null (checked on the fourth
        // line) rather than an empty string.
        QCOMPARE(KxVersion_PostUserOpenInfo(m_mgr, "Scanner", nullptr), KX_OK);
        QCOMPARE(KxVersion_PostDeviceScanCountInfo(m_mgr, "test:0", "frontend-tester", "SN1", "1.0", 42), KX_OK);
        QCOMPARE(KxVersion_PostDeviceLockInfo(m_mgr, "test:0", "m", "s", "f", -1), KX_OK);
        QCOMPARE(KxVersion_PostDevicePaperJamInfo(m_mgr, "test:0", "m", "s", "f"), KX_OK);

        bool valid = false;
        const QList<QJsonObject> lines = outboxLines(&valid);
        QVERIFY(valid);
        QCOMPARE(lines.size(), 7);
        // This list must match the Post calls above one for one, because lines are compared by
        // index.
        const QStringList events = { "user_login", "user_logout", "user_close", "user_open",
                                     "device_scan_count", "device_lock", "device_paper_jam" };
        // Matches a four-digit year, month, day, a T, the time to the second and a literal Z, with
        // no fractions and no offset.
        const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$");
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i]["event"].toString(), events[i]);
            QVERIFY2(iso.match(lines[i]["time"].toString()).hasMatch(), qPrintable(lines[i]["time"].toString()));
            const QDateTime t = QDateTime::fromString(lines[i]["time"].toString(), Qt::ISODate);
            // Both times are UTC, and the 120-second window absorbs slow runs.
            QVERIFY(qAbs(t.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        }
        QCOMPARE(lines[0]["application"].toString(), QString("Scanner"));
        QCOMPARE(lines[0]["oem"].toString(), QString("Orvo"));
        QVERIFY(lines[3]["oem"].isNull());
        const QJsonObject device = lines[4]["device"].toObject();
        QCOMPARE(device["name"].toString(), QString("test:0"));
        QCOMPARE(device["model"].toString(), QString("frontend-tester"));
        QCOMPARE(device["serial"].toString(), QString("SN1"));
        QCOMPARE(device["firmware"].toString(), QString("1.0"));
        QCOMPARE(lines[4]["count"].toInt(), 42);
        QCOMPARE(lines[5]["locked"].toInt(), -1);
        // A paper-jam event has no count argument, and its line must not carry the key at all.
        QVERIFY(!lines[6].contains("count"));

        // Private to the user.
        QCOMPARE(QFileInfo(outboxPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void textsAreEscapedIntoValidJson()
    {
        // The text holds a quote, a backslash, a newline, a tab and a control byte, all of which
        // JSON must escape. It also holds valid two- and three-byte UTF-8, then \xFF, which can
        // never start a sequence, and a final \xC3 lacking its continuation byte. These last two
        // become the two U+FFFD expected below.
        const QByteArray odd = QByteArray("quote\" back\\ nl\n tab\t bell\x07 ") + "\xC3\xA9" + "\xE6\x89\xAB" + " bad\xFF\xC3";
        QCOMPARE(KxVersion_PostUserLoginInfo(m_mgr, odd.constData(), "Orvo"), KX_OK);
        // 5000 bytes is well past the length cap checked below: under 1100 characters, ending in
        // "...".
        const QByteArray longText(5000, 'x');
        QCOMPARE(KxVersion_PostUserLoginInfo(m_mgr, longText.constData(), "Orvo"), KX_OK);
        bool valid = false;
        const QList<QJsonObject> lines = outboxLines(&valid);
        QVERIFY(valid);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]["application"].toString(),
                 QString::fromUtf8("quote\" back\\ nl\n tab\t bell\x07 \xC3\xA9\xE6\x89\xAB bad") + QChar(0xFFFD) + QChar(0xFFFD));
        // A long text is cut, the line stays one line.
        QVERIFY(lines[1]["application"].toString().size() < 1100);
        QVERIFY(lines[1]["application"].toString().endsWith("..."));
    }

    // Each server-backed call returns KX_VERSION_E_UNAVAILABLE, yet it must still leave its
    // outputs in a defined empty state.
    void serverCallsAreNotAvailable()
    {
        KxServerConfig cfg;
        // The struct is filled with a non-zero byte pattern first, so zero in enabled and url
        // shows that the call cleared them.
        memset(&cfg, 0x55, sizeof(cfg));
        QCOMPARE(KxVersion_GetServerConfig(m_mgr, &cfg), KX_VERSION_E_UNAVAILABLE);
        QCOMPARE(cfg.enabled, 0);
        QCOMPARE(cfg.url[0], '\0');

        // list and count start as a non-null pointer and 7, so the checks prove that the call
        // itself reset them to null and 0.
        KxVersionInfo* list = reinterpret_cast<KxVersionInfo*>(0x1);
        uint32_t count = 7;
        QCOMPARE(KxVersion_GetVersionList(m_mgr, "Scanner", "Orvo", &list, &count), KX_VERSION_E_UNAVAILABLE);
        QVERIFY(!list);
        QCOMPARE(count, 0u);
        list = reinterpret_cast<KxVersionInfo*>(0x1);
        count = 7;
        QCOMPARE(KxVersion_GetDriverVersionList(m_mgr, "test:0", &list, &count), KX_VERSION_E_UNAVAILABLE);
        QVERIFY(!list);
        QCOMPARE(count, 0u);
        // Releasing a null list of zero entries is accepted as a no-op.
        QCOMPARE(KxVersion_ReleaseVersionList(m_mgr, nullptr, 0), KX_OK);

        int32_t flag = 5;
        // The flag starts at 5 for the same reason: the call has to write 0 into it.
        QCOMPARE(KxVersion_BlackListCheck(m_mgr, "4.51", &flag), KX_VERSION_E_UNAVAILABLE);
        QCOMPARE(flag, 0);
        const QString dest = orvotest::homePath() + "/download.bin";
        QCOMPARE(KxVersion_HttpDownload(m_mgr, "http://127.0.0.1:9/pkg.deb", dest.toUtf8().constData(), nullptr, nullptr),
                 KX_VERSION_E_UNAVAILABLE);
        // A refused download must not leave even an empty or partial file at the destination.
        QVERIFY(!QFile::exists(dest));
        QCOMPARE(KxVersion_PostUserFeedback(m_mgr, "Scanner", "Orvo", "d", "text", "me@example.org"),
                 KX_VERSION_E_UNAVAILABLE);
        // Nothing of the feedback is kept.
        QVERIFY(outboxLines().isEmpty());

        // Null manager or outputs: invalid argument, no crash.
        QCOMPARE(KxVersion_PostUserLoginInfo(nullptr, "Scanner", "Orvo"), KX_E_INVALIDARG);
        // A null output pointer is rejected before anything is written through it.
        QCOMPARE(KxVersion_GetServerConfig(m_mgr, nullptr), KX_E_INVALIDARG);
        QCOMPARE(KxVersion_CreateMgr(nullptr), KX_E_INVALIDARG);
    }

    // The version is the compiled-in ORVO_PROJECT_VERSION. A two-byte buffer is refused, but the
    // call still writes a terminating zero at its front, so the caller never reads leftover bytes.
    void currentVersion()
    {
        char buf[64];
        QCOMPARE(KxVersion_GetCurrVersion("Scanner", "Orvo", buf, sizeof(buf)), KX_OK);
        QCOMPARE(QString::fromUtf8(buf), QString(ORVO_PROJECT_VERSION));
        char small[2] = { 'x', 'x' };
        QCOMPARE(KxVersion_GetCurrVersion("Scanner", "Orvo", small, sizeof(small)), KX_E_INVALIDARG);
        QCOMPARE(small[0], '\0');
    }

    // The table drives KxVersion_CompareVersion: result is -1, 0 or 1 for a older, equal or newer
    // than b. Rows with malformed input expect a non-zero code and a result of 0. Fields compare
    // as whole numbers, so 51 beats 6 and 4.51 is newer than 4.6. A missing field counts as 0, so
    // 1.0 equals 1, while 1.0.1 beats 1. Leading zeros are ignored, and fields too long for 64
    // bits still compare.
    void compareVersion_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::addColumn<uint>("code");
        QTest::newRow("equal") << "4.51" << "4.51" << 0 << 0u;
        QTest::newRow("numeric, not text") << "4.51" << "4.6" << 1 << 0u;
        QTest::newRow("ten after nine") << "10" << "9" << 1 << 0u;
        QTest::newRow("later field") << "1.2.3" << "1.2.10" << -1 << 0u;
        QTest::newRow("missing field is 0") << "1.0" << "1" << 0 << 0u;
        QTest::newRow("longer is newer") << "1.0.1" << "1" << 1 << 0u;
        QTest::newRow("leading zeros") << "007.1" << "7.01" << 0 << 0u;
        QTest::newRow("beyond 64 bits") << "99999999999999999999999" << "99999999999999999999998" << 1 << 0u;
        QTest::newRow("empty") << "" << "1" << 0 << 3u;
        QTest::newRow("letters") << "4.5a" << "4.5" << 0 << 3u;
        QTest::newRow("double dot") << "1..2" << "1.2" << 0 << 3u;
        QTest::newRow("trailing dot") << "1.2" << "1." << 0 << 3u;
    }

    // r starts at 99, so a call that never writes its output is caught, even on error rows that
    // expect 0. Valid rows run a second time with the arguments swapped, and the result must flip
    // sign.
    void compareVersion()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QFETCH(uint, code);
        int32_t r = 99;
        QCOMPARE(KxVersion_CompareVersion(a.toUtf8().constData(), b.toUtf8().constData(), &r), KxResult(code));
        QCOMPARE(int(r), result);
        if (code == 0) {
            QCOMPARE(KxVersion_CompareVersion(b.toUtf8().constData(), a.toUtf8().constData(), &r), KX_OK);
            QCOMPARE(int(r), -result);
        }
    }

    // 4000 posts, each with a 200-character device name, overflow KX_VERSION_OUTBOX_LIMIT. The
    // file must end at or below the limit but keep at least a third of it, so trimming drops old
    // lines rather than emptying the file.
    void outboxIsBounded()
    {
        const QByteArray device(200, 'd');
        uint32_t i = 0;
        // i lives outside the loop, so after it ends i is 4000 and the newest line must carry
        // count 3999.
        for (; i < 4000; ++i)
            QCOMPARE(KxVersion_PostDeviceScanCountInfo(m_mgr, device.constData(), "m", "s", "f", i), KX_OK);
        const qint64 size = QFileInfo(outboxPath()).size();
        QVERIFY2(size <= qint64(KX_VERSION_OUTBOX_LIMIT), qPrintable(QString::number(size)));
        QVERIFY(size >= qint64(KX_VERSION_OUTBOX_LIMIT / 3));
        bool valid = false;
        const QList<QJsonObject> lines = outboxLines(&valid);
        QVERIFY(valid); // cut at a line boundary
        QCOMPARE(lines.last()["count"].toInt(), int(i - 1));
        // The newest lines are kept, in order, without gaps.
        for (int k = 1; k < lines.size(); ++k)
            QCOMPARE(lines[k]["count"].toInt(), lines[k - 1]["count"].toInt() + 1);
        // Posting must not leave a ".tmp" file beside the outbox once it returns.
        QVERIFY(!QFile::exists(outboxPath() + ".tmp"));
    }

    // Four threads post 200 roller counts each at the same time. All 800 lines must parse, so no
    // two writes interleave inside a line. Per device name the counts must run 0, 1, 2, ..., which
    // means each thread's lines keep their own order.
    void postsFromSeveralThreadsStayWholeLines()
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([this, t] {
                const std::string name = "thread-" + std::to_string(t);
                for (int i = 0; i < 200; ++i)
                    KxVersion_PostDeviceRollerCountInfo(m_mgr, name.c_str(), "m", "s", "f", uint32_t(i));
            });
        for (auto& th : threads)
            th.join();
        bool valid = false;
        const QList<QJsonObject> lines = outboxLines(&valid);
        QVERIFY(valid);
        QCOMPARE(lines.size(), 800);
        QMap<QString, int> next;
        for (const QJsonObject& o : lines) {
            const QString name = o["device"].toObject()["name"].toString();
            // QMap::value gives 0 for a name not seen yet, so each thread's first line must carry
            // count 0.
            QCOMPARE(o["count"].toInt(), next.value(name));
            next[name] = o["count"].toInt() + 1;
        }
        QCOMPARE(next.size(), 4);
    }

    // The dump is copied into the state folder under a name starting with "crash-", byte for byte.
    // The line names the copy and sets dump_copied to 1. The other fields echo the arguments
    // unchanged.
    void crashReportCopiesTheDump()
    {
        const QString dump = orvotest::homePath() + "/crash.dmp";
        QFile f(dump);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray content = "Crash report\nSignal: SIGSEGV\n" + QByteArray(10000, 'z');
        f.write(content);
        f.close();
        QCOMPARE(KxVersion_PostCrashInfo(m_mgr, "Scanner", "Orvo", "crash", dump.toUtf8().constData(),
                                         "0x00000000deadbeef"),
                 KX_OK);
        const QList<QJsonObject> lines = outboxLines();
        QCOMPARE(lines.size(), 1);
        const QJsonObject o = lines[0];
        QCOMPARE(o["event"].toString(), QString("crash"));
        QCOMPARE(o["application"].toString(), QString("Scanner"));
        QCOMPARE(o["oem"].toString(), QString("Orvo"));
        QCOMPARE(o["description"].toString(), QString("crash"));
        QCOMPARE(o["address"].toString(), QString("0x00000000deadbeef"));
        QCOMPARE(o["dump_copied"].toInt(), 1);
        const QString copy = o["dump"].toString();
        QCOMPARE(QFileInfo(copy).absolutePath() + "/", stateDir());
        QVERIFY(QFileInfo(copy).fileName().startsWith("crash-"));
        QFile c(copy);
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(c.readAll(), content);

        // A dump that cannot be read: the line still says where it was.
        QFile::remove(outboxPath());
        // An unreadable dump still posts KX_OK. "dump" keeps the given path, and dump_copied is 0.
        QCOMPARE(KxVersion_PostCrashInfo(m_mgr, "Scanner", "Orvo", "crash", "/nonexistent/crash.dmp", "0x0"), KX_OK);
        const QJsonObject o2 = outboxLines().value(0);
        QCOMPARE(o2["dump"].toString(), QString("/nonexistent/crash.dmp"));
        QCOMPARE(o2["dump_copied"].toInt(), 0);
    }

    // Seven crash copies are created whose names sort in time order, plus an unrelated .dmp file.
    // Creating and destroying a second manager must leave only the four that sort last and must
    // not touch files outside the crash- pattern.
    void onlyTheNewestDumpCopiesAreKept()
    {
        const QString dir = stateDir();
        // Copies left by earlier tests, such as the one from crashReportCopiesTheDump, are removed
        // so that the count of survivors is exact.
        for (const QString& old : QDir(dir).entryList({ "crash-*.dmp" }, QDir::Files))
            QFile::remove(dir + old);
        for (int i = 0; i < 7; ++i) {
            QFile f(dir + QString("crash-20260101T00000%1Z-1.dmp").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile other(dir + "notes.dmp");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        KxVersionMgr second = nullptr;
        QCOMPARE(KxVersion_CreateMgr(&second), KX_OK);
        KxVersion_DestroyMgr(second);
        // Sorting by name lets the survivors compare directly against the ordered list.
        QStringList left = QDir(dir).entryList({ "crash-2026*.dmp" }, QDir::Files, QDir::Name);
        QCOMPARE(left, QStringList({ "crash-20260101T000003Z-1.dmp", "crash-20260101T000004Z-1.dmp",
                                     "crash-20260101T000005Z-1.dmp", "crash-20260101T000006Z-1.dmp" }));
        QVERIFY(QFile::exists(dir + "notes.dmp"));
    }

    void unwritableStateFolderIsAnError()
    {
        // The state folder's place taken by a file: the manager cannot start
        // and says so; nothing crashes.
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        // A plain file is created where the state folder would have to be.
        const QString blocker = orvotest::homePath() + "/state-is-a-file";
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        qputenv("XDG_STATE_HOME", blocker.toUtf8());
        // mgr starts non-null, so the test shows that a failed create sets it back to null.
        KxVersionMgr mgr = reinterpret_cast<KxVersionMgr>(0x1);
        const KxResult r = KxVersion_CreateMgr(&mgr);
        // The variable is restored before the checks, because a failing QVERIFY returns from the
        // slot and would otherwise leave it pointing at the file for later tests.
        qputenv("XDG_STATE_HOME", saved);
        QVERIFY(r != KX_OK);
        QVERIFY(!mgr);
    }
};

QTEST_GUILESS_MAIN(TestNyVersion)
#include "tst_nyversion.moc"
