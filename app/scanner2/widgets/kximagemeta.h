// SPDX-License-Identifier: GPL-3.0-or-later
// KxImage travels in signals; Qt must be told that the handle is an opaque
// pointer and not a QObject.
#pragma once

#include <QMetaType>

#include "KxBase.h"

Q_DECLARE_OPAQUE_POINTER(KxImage)
Q_DECLARE_METATYPE(KxImage)
