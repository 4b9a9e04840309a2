// SPDX-License-Identifier: GPL-3.0-or-later
// The "stuck" SANE backend of these tests (stuckbackend.c): its hooks, and a
// SANE configuration that loads it alone.
#pragma once

#include <QFile>
#include <QString>

extern "C" {
// Lets every hanging call return.
void stuck_release(void);
// Calls hanging now; hung calls that came back.
int stuck_hanging(void);
int stuck_returned(void);
}

// Points SANE at a configuration folder whose dll.conf names only "stuck",
// and SANE's dll backend at the folder the backend was built into. Call
// before SANE is initialised: it reads both once.
inline bool useStuckBackend(const QString& saneDir)
{
    QFile conf(saneDir + "/dll.conf");
    if (!conf.open(QIODevice::WriteOnly) || conf.write("stuck\n") != 6)
        return false;
    conf.close();
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(saneDir));
    qputenv("LD_LIBRARY_PATH", ORVO_STUCK_BACKEND_DIR);
    return true;
}
