// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by every test executable: a private HOME and XDG tree, and a helper
// that answers the next modal dialog.
#pragma once

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace orvotest {

// Points HOME and the XDG folders at a fresh temporary tree, before anything
// (Qt or our libraries) reads them. Kept alive for the whole test run.
inline QTemporaryDir* isolateEnvironment()
{
    static std::unique_ptr<QTemporaryDir> home;
    if (home)
        return home.get();
    home.reset(new QTemporaryDir(QDir::tempPath() + "/orvotest-XXXXXX"));
    const QByteArray root = home->path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_STATE_HOME", root + "/.local/state");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_RUNTIME_DIR", root + "/.runtime");
    QDir().mkpath(home->path() + "/.runtime");
    QFile::setPermissions(home->path() + "/.runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home->path() + "/Documents");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef ORVO_VIRTUAL_SCANNER_DIR
    if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR"))
        qputenv("SANE_CONFIG_DIR", ORVO_VIRTUAL_SCANNER_DIR);
#endif
    return home.get();
}

inline QString homePath() { return isolateEnvironment()->path(); }

// What a modal box showed when it was answered.
struct ModalSeen {
    bool seen = false;
    QString className;
    QString title;
    QString text;
    QStringList buttons; // a message box's button texts
};

// Arms a timer that waits for the next modal widget, records its title and
// text, then runs `answer` on it (for example clicking a button). Call before
// the code that opens the box.
inline std::shared_ptr<ModalSeen> answerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000)
{
    auto seen = std::make_shared<ModalSeen>();
    auto timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            if (clock->elapsed() > timeoutMs) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        seen->seen = true;
        seen->className = w->metaObject()->className();
        seen->title = w->windowTitle();
        if (auto box = qobject_cast<QMessageBox*>(w)) {
            seen->text = box->text();
            for (QAbstractButton* b : box->buttons())
                seen->buttons << b->text();
        }
        answer(w);
    });
    timer->start();
    return seen;
}

// Answers the next message box with a standard button.
inline std::shared_ptr<ModalSeen> answerNextMessageBox(QMessageBox::StandardButton button, int timeoutMs = 5000)
{
    return answerNextModal([button](QWidget* w) {
        if (auto box = qobject_cast<QMessageBox*>(w)) {
            if (QAbstractButton* b = box->button(button)) {
                b->click();
                return;
            }
            box->reject();
            return;
        }
        if (auto dlg = qobject_cast<QDialog*>(w)) {
            if (button == QMessageBox::Yes || button == QMessageBox::Ok)
                dlg->accept();
            else
                dlg->reject();
        }
    }, timeoutMs);
}

// Answers the modal boxes that open, in order, one handler each; a box beyond
// the script is recorded and rejected so that a test never hangs on it.
class ModalScript
{
public:
    using Handler = std::function<void(QWidget*)>;

    explicit ModalScript(QList<Handler> handlers = {})
        : m_state(std::make_shared<State>())
    {
        m_state->handlers = handlers;
        std::weak_ptr<State> weak = m_state;
        m_state->timer.setInterval(10);
        QObject::connect(&m_state->timer, &QTimer::timeout, [weak]() {
            auto state = weak.lock();
            if (!state)
                return;
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w->property("orvoAnswered").toBool())
                return;
            w->setProperty("orvoAnswered", true);
            ModalSeen seen;
            seen.seen = true;
            seen.className = w->metaObject()->className();
            seen.title = w->windowTitle();
            if (auto box = qobject_cast<QMessageBox*>(w)) {
                seen.text = box->text();
                for (QAbstractButton* b : box->buttons())
                    seen.buttons << b->text();
            }
            state->seen << seen;
            if (state->handlers.isEmpty()) {
                if (auto d = qobject_cast<QDialog*>(w))
                    d->reject();
                return;
            }
            state->handlers.takeFirst()(w);
        });
        m_state->timer.start();
    }
    // The script stops when its last copy goes (the timer lives in the
    // shared state), so a script can be assigned a new one.

    int count() const { return m_state->seen.size(); }
    const ModalSeen& at(int i) const { return m_state->seen.at(i); }
    const QList<ModalSeen>& seen() const { return m_state->seen; }
    QStringList titles() const
    {
        QStringList t;
        for (const auto& s : m_state->seen)
            t << s.title;
        return t;
    }
    QString text(int i) const { return i < m_state->seen.size() ? m_state->seen[i].text : QString(); }

private:
    struct State {
        QTimer timer;
        QList<Handler> handlers;
        QList<ModalSeen> seen;
    };
    std::shared_ptr<State> m_state;
};

// Clicks a standard button of a message box (other dialogs are rejected).
inline ModalScript::Handler click(QMessageBox::StandardButton button)
{
    return [button](QWidget* w) {
        if (auto box = qobject_cast<QMessageBox*>(w)) {
            if (QAbstractButton* b = box->button(button)) {
                b->click();
                return;
            }
        }
        if (auto d = qobject_cast<QDialog*>(w))
            d->reject();
    };
}

// Clicks the message-box button with this text (other dialogs are rejected).
inline ModalScript::Handler clickText(const QString& text)
{
    return [text](QWidget* w) {
        if (auto box = qobject_cast<QMessageBox*>(w)) {
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == text) {
                    b->click();
                    return;
                }
            }
        }
        if (auto d = qobject_cast<QDialog*>(w))
            d->reject();
    };
}

// Clicks the dialog's button with this object name.
inline ModalScript::Handler clickChild(const QString& name)
{
    return [name](QWidget* w) {
        if (auto b = w->findChild<QAbstractButton*>(name))
            b->click();
        else if (auto d = qobject_cast<QDialog*>(w))
            d->reject();
    };
}

// A job's progress window needs no answer; when the job was quicker than the
// script's look, its result box comes first and is answered with OK here.
inline void progressWindow(QWidget* w)
{
    if (auto box = qobject_cast<QMessageBox*>(w))
        box->button(QMessageBox::Ok)->click();
}

// The first box of this title the script has seen (seen is false when none).
inline ModalSeen seenWithTitle(const ModalScript& script, const QString& title)
{
    for (const auto& seen : script.seen())
        if (seen.title == title)
            return seen;
    return {};
}

inline ModalScript::Handler cancel()
{
    return [](QWidget* w) {
        if (auto d = qobject_cast<QDialog*>(w))
            d->reject();
    };
}

} // namespace orvotest

// Like QTEST_MAIN, but isolates the environment first.
#define ORVO_TEST_MAIN(TestObject)                                   \
    int main(int argc, char** argv)                                  \
    {                                                                \
        orvotest::isolateEnvironment();                              \
        QApplication app(argc, argv);                                \
        app.setAttribute(Qt::AA_Use96Dpi, true);                     \
        TestObject tc;                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                   \
        return QTest::qExec(&tc, argc, argv);                        \
    }
