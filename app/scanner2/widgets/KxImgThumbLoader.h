// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's thumbnail worker: one base-library thread that takes names off
// a queue, decodes each page reduced and hands the thumbnail to the model.
// The queue has its own lock; the worker sleeps on an event while it is
// empty. Started with the strip and joined before the strip goes.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "KxBase.h"

class KxImgThumbModel;

class KxImgThumbLoader
{
public:
    // loaded is called on the worker thread after each stored thumbnail.
    KxImgThumbLoader(KxImgThumbModel& model, std::function<void()> loaded);
    ~KxImgThumbLoader();
    KxImgThumbLoader(const KxImgThumbLoader&) = delete;
    KxImgThumbLoader& operator=(const KxImgThumbLoader&) = delete;

    // Stops and joins the worker; the queue is left as it is.
    void stop();

    void append(const QString& fileName);
    // To the front of the queue (again), for a thumbnail wanted now.
    void toFront(const QString& fileName);
    void remove(const QString& fileName);
    // A queued name follows its item's new name; with reload the new name
    // goes to the front whether it was queued or not.
    void rename(const QString& oldName, const QString& newName, bool reload);
    void replaceAll(const QStringList& fileNames);
    void clear();
    QStringList pending() const;

private:
    static void ThreadFunc(KxThread thread, void* param);
    void threadLoop();
    void wake();

    KxImgThumbModel& m_model;
    std::function<void()> m_loaded;
    KxLock m_loadListLock = nullptr;
    KxEvent m_loadEvent = nullptr;
    QStringList m_loadList;
    std::atomic<bool> m_stopThread{false};
    KxThread m_thread = nullptr;
};
