/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Linked into the scanner tests of address-sanitizer builds only. SANE
 * unloads its backends at sane_exit; the leak checker then reports what a
 * backend still held without a name to tell it from ours. Kept loaded, the
 * backend's allocations carry its library's name (see tests/support/lsan.supp). */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
