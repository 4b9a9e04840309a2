/* SPDX-License-Identifier: GPL-3.0-or-later */
/* liblang: the code page the program's narrow texts are meant in. The
 * program itself treats every narrow string as UTF-8; the code page is kept
 * for the parts that talk to other programs. */
#ifndef LANG_H
#define LANG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define LANG_EXPORT __attribute__((visibility("default")))
#else
#define LANG_EXPORT
#endif

/* Prepares the library; flags are reserved and must be 0. Returns 0. */
LANG_EXPORT int32_t lang_initialize(int32_t flags);
/* Remembers the code page (20127 US-ASCII, 936 GBK, ...). Returns 0, or 3
 * for a page the library does not know. */
LANG_EXPORT int32_t lang_set_code_page(int32_t codePage);
/* The page last set, 0 before any. */
LANG_EXPORT int32_t lang_get_code_page(void);

#ifdef __cplusplus
}
#endif

#endif /* LANG_H */
