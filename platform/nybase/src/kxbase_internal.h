// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the parts of libNyBase; nothing here is exported.
#ifndef KXBASE_INTERNAL_H
#define KXBASE_INTERNAL_H

#include "KxBase.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KX_HIDDEN __attribute__((visibility("hidden")))

/* errno value to a result code. */
KX_HIDDEN KxResult kx_errno_result(int err);

/* Copies len bytes of text plus a NUL into buffer; 3 (and an empty buffer)
 * when it does not fit. */
KX_HIDDEN KxResult kx_copy_out(char* buffer, uint32_t size, const char* text, size_t len);

/* The program name (basename of the executable); never empty. */
KX_HIDDEN const char* kx_program_name(void);

/* Log folder, created on demand, ending with "/", into buffer. */
KX_HIDDEN KxResult kx_log_dir(char* buffer, size_t size);

/* Creates a folder chain with the given mode; existing folders are fine. */
KX_HIDDEN KxResult kx_make_dirs(const char* path, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
