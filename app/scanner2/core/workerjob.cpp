// SPDX-License-Identifier: GPL-3.0-or-later
#include "workerjob.h"

WorkerJob::WorkerJob(const char* name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
}

WorkerJob::~WorkerJob()
{
    // Goes through wait(), which does nothing when no worker was started or it has already been
    // waited for.
    wait();
}

bool WorkerJob::start()
{
    if (m_thread)
        return false;
    // Clears a stop left over from the previous run before the new worker can read it.
    m_stop = false;
    if (KxBase_OpenThread(&WorkerJob::threadFunc, this, &m_thread) != KX_OK) {
        m_thread = nullptr;
        return false;
    }
    return true;
}

void WorkerJob::stop()
{
    m_stop = true;
    wait();
}

void WorkerJob::wait()
{
    if (m_thread) {
        KxBase_CloseThread(m_thread);
        m_thread = nullptr;
    }
}

void WorkerJob::threadFunc(KxThread, void* param)
{
    auto* job = static_cast<WorkerJob*>(param);
    const KxResult rc = job->run();
    KxBase_WriteInfo(2, "%s finished, result=0x%x", job->m_name, rc);
    // Emitted on the worker thread. With an automatic connection, a receiver that lives in another
    // thread gets it queued.
    emit job->finish(int(rc));
}
