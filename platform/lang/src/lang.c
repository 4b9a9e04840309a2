/* SPDX-License-Identifier: GPL-3.0-or-later */
#include "lang.h"

#include <stdatomic.h>

/* Zero until a page is accepted, so lang_get_code_page returns 0 before any successful set. */
static atomic_int s_codePage;
static atomic_int s_initialized;

int32_t lang_initialize(int32_t flags)
{
    (void)flags;
    atomic_store(&s_initialized, 1);
    return 0;
}

int32_t lang_set_code_page(int32_t codePage)
{
    /* Only these four pages are accepted; any other value returns 3 and leaves the stored page as
       it was. */
    switch (codePage) {
    case 20127: /* US-ASCII */
    case 936:   /* simplified Chinese, GBK */
    case 950:   /* traditional Chinese, Big5 */
    case 65001: /* UTF-8 */
        atomic_store(&s_codePage, codePage);
        return 0;
    default:
        return 3;
    }
}

int32_t lang_get_code_page(void)
{
    return atomic_load(&s_codePage);
}
