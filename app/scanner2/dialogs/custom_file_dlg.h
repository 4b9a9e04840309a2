// SPDX-License-Identifier: GPL-3.0-or-later
// Customisation of an embedded, non-native QFileDialog: its own file-name
// edit is swapped for one the owning dialog controls, so the user types a
// bare name and the owner decides what the file dialog sees (the chosen
// format's extension added behind the scenes), and Return accepts.
#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>

#include <functional>

template <class T>
class custom_file_dlg
{
public:
    virtual ~custom_file_dlg() = default;

    // Finds the dialog's name edit, its "&Save" button and its list view;
    // with all three, puts the replacement edit in place of the name edit
    // and wires it to the two handlers. True when the button was found.
    bool init_custom_file_dlg(QFileDialog* dlg);

    virtual void on_file_dialog_textChanged(const QString& text) = 0;
    virtual void on_file_dialog_returnPressed() = 0;

protected:
    // Which control a call of on_file_dialog_textChanged comes from.
    QObject* file_dialog_sender() const { return m_sender; }

    QLineEdit* m_fileNameEdit = nullptr; // the file dialog's own
    QLineEdit* m_customNameEdit = nullptr;
    QPushButton* m_saveButton = nullptr;
    QFileDialog* m_fileDialog = nullptr;
    QListView* m_fileListView = nullptr;

private:
    void callTextChanged(QObject* sender, const QString& text)
    {
        QObject* previous = m_sender;
        m_sender = sender;
        on_file_dialog_textChanged(text);
        m_sender = previous;
    }
    template <class W>
    static W* findFirst(QObject* parent, const std::function<bool(W*)>& accept)
    {
        // Depth first, in child order.
        for (QObject* child : parent->children()) {
            if (W* w = qobject_cast<W*>(child))
                if (accept(w))
                    return w;
            if (W* found = findFirst<W>(child, accept))
                return found;
        }
        return nullptr;
    }

    QObject* m_sender = nullptr;
};

template <class T>
bool custom_file_dlg<T>::init_custom_file_dlg(QFileDialog* dlg)
{
    T* self = static_cast<T*>(this);
    m_fileDialog = dlg;
    m_customNameEdit = new QLineEdit(self);
    m_customNameEdit->setObjectName(QStringLiteral("customFileNameEdit"));
    // A "/" is let through: a name typed or pasted with its folder goes to
    // that folder (the owner refuses a folder that does not exist), rather
    // than the separators being dropped into another name.
    const QRegExp nameRule(QStringLiteral("[^\\\\:*?\"<>|]+$"), Qt::CaseSensitive, QRegExp::RegExp);
    m_customNameEdit->setValidator(new QRegExpValidator(nameRule, m_customNameEdit));
    m_customNameEdit->hide();

    // The button's text is the translated "&Save"; Qt's own translation of
    // the file dialog is accepted too.
    const QString saveText = QObject::tr("&Save");
    const QString qtSaveText = QCoreApplication::translate("QFileDialog", "&Save");
    m_fileNameEdit = findFirst<QLineEdit>(dlg, [](QLineEdit*) { return true; });
    m_saveButton = findFirst<QPushButton>(dlg, [&](QPushButton* b) { return b->text() == saveText || b->text() == qtSaveText; });
    m_fileListView = findFirst<QListView>(dlg, [](QListView*) { return true; });
    if (m_fileNameEdit && m_saveButton && m_fileListView && dlg->layout()) {
        QLayoutItem* old = dlg->layout()->replaceWidget(m_fileNameEdit, m_customNameEdit, Qt::FindChildrenRecursively);
        if (old) {
            delete old;
            m_fileNameEdit->hide();
            m_customNameEdit->show();
            QObject::connect(m_customNameEdit, &QLineEdit::textChanged, self,
                             [this](const QString& text) { callTextChanged(m_customNameEdit, text); });
            QObject::connect(m_customNameEdit, &QLineEdit::returnPressed, self, [this]() { on_file_dialog_returnPressed(); });
            QObject::connect(dlg, &QFileDialog::currentChanged, self,
                             [this](const QString& path) { callTextChanged(m_fileDialog, path); });
            dlg->setFocus();
            m_customNameEdit->setFocus();
        }
    }
    return m_saveButton != nullptr;
}
