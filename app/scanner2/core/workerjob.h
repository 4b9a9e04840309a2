// SPDX-License-Identifier: GPL-3.0-or-later
// Work without a window run on one worker thread of the base library: a
// plain stop flag read by the work between its steps, and exactly one
// result per run, reported through finish. The export and the multiple
// rotation are such jobs.
#pragma once

#include <QObject>

#include <atomic>

#include "KxBase.h"

class WorkerJob : public QObject
{
    Q_OBJECT

public:
    // name: what the log calls the job ("export", ...).
    explicit WorkerJob(const char* name, QObject* parent = nullptr);
    // A derived job waits for its worker in its own destructor: run() must
    // not outlive it.
    ~WorkerJob() override;

    // Starts the worker; false when a worker is running or cannot start.
    bool start();
    // Sets the stop flag and waits until the worker has ended at the next
    // step boundary.
    void stop();
    // Only sets the stop flag (any thread).
    void requestStop() { m_stop = true; }
    // Waits for the worker to end.
    void wait();
    bool isRunning() const { return m_thread != nullptr; }
    bool stopRequested() const { return m_stop.load(); }

signals:
    // From the worker, exactly once per run: 0 on success (a stop included).
    void finish(int result);

protected:
    // The work, on the worker thread; its result is what finish reports.
    virtual KxResult run() = 0;

    std::atomic<bool> m_stop{false};

private:
    static void threadFunc(KxThread thread, void* param);

    const char* m_name;
    KxThread m_thread = nullptr;
};
