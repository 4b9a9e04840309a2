// SPDX-License-Identifier: GPL-3.0-or-later
// SANE options as text: reading, parsing, setting, and the per-device
// settings kept in config.ini.
#include "nysane_internal.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace nysane {

namespace {

// Marks a key that is absent from the profile (no option value looks like it).
const char kUnset[] = "\x01unset";
// Gamma tables of 4096 entries need about 20 KiB of text.
const uint32_t kValueBufferSize = 64 * 1024;

// Counts the SANE words an option's value occupies: a size of 12 with 4-byte words gives 3, and a
// size of zero or less still counts as one word.
size_t wordCount(const SANE_Option_Descriptor* d)
{
    size_t n = d->size > 0 ? (size_t)d->size / sizeof(SANE_Word) : 0;
    return n > 0 ? n : 1;
}

// Accepts only a decimal integer with optional surrounding spaces (not tabs): " 42 " gives 42,
// while "", "4x" or a value outside the int range return false. errno is cleared first so strtol's
// overflow report is seen.
bool parseInt(const std::string& text, SANE_Word& out)
{
    const char* s = text.c_str();
    while (*s == ' ')
        ++s;
    if (!*s)
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    while (end && *end == ' ')
        ++end;
    if (errno || !end || *end || v < INT_MIN || v > INT_MAX)
        return false;
    out = (SANE_Word)v;
    return true;
}

// Splits at every comma and keeps empty pieces: "" gives one empty piece and "1,,2" gives three,
// so a malformed list fails the count or parse checks in writeOption.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

} // namespace

// Trims trailing zeros and a bare point from the six-decimal text: 98304 (1.5) prints "1.500000"
// and becomes "1.5", and 131072 becomes "2". A tiny negative value that prints as "-0" is turned
// into "0".
std::string fixedToText(SANE_Word w)
{
    // Six decimals keep every 16.16 fixed value exact after rounding back.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", SANE_UNFIX(w));
    std::string s(buf);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0")
        s = "0";
    return s;
}

// Converts to 16.16 fixed point by rounding value × 65536: "1.5" gives 98304. NaN, infinities,
// trailing text and values beyond the int range (about ±32768) are rejected.
bool parseFixed(const std::string& text, SANE_Word& out)
{
    const char* s = text.c_str();
    while (*s == ' ')
        ++s;
    if (!*s)
        return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    while (end && *end == ' ')
        ++end;
    if (errno || !end || *end || !std::isfinite(v))
        return false;
    double w = std::round(v * 65536.0);
    if (w < INT_MIN || w > INT_MAX)
        return false;
    out = (SANE_Word)w;
    return true;
}

// Option 0 holds the option count. A missing descriptor or failed read gives 0, so every loop
// starting at index 1 runs no times.
SANE_Int optionCount(SANE_Handle h)
{
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, 0);
    if (!d)
        return 0;
    SANE_Int n = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &n, nullptr) != SANE_STATUS_GOOD)
        return 0;
    return n;
}

// Linear search over indices 1 to count−1 by exact name. A null or empty name, or no match,
// returns a default OptionRef, which callers detect through its desc.
OptionRef findOption(SANE_Handle h, const char* name)
{
    OptionRef ref;
    if (!name || !*name)
        return ref;
    SANE_Int n = optionCount(h);
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (d && d->name && std::strcmp(d->name, name) == 0) {
            ref.index = i;
            ref.desc = d;
            return ref;
        }
    }
    return ref;
}

bool optionIsValueType(const SANE_Option_Descriptor* d)
{
    return d && (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED
                 || d->type == SANE_TYPE_STRING);
}

// Only active, settable, named options with a non-empty value of a plain type are saved or
// restored.
bool optionIsStorable(const SANE_Option_Descriptor* d)
{
    return optionIsValueType(d) && d->name && *d->name && SANE_OPTION_IS_ACTIVE(d->cap)
        && SANE_OPTION_IS_SETTABLE(d->cap) && d->size > 0;
}

bool readOption(SANE_Handle h, SANE_Int index, const SANE_Option_Descriptor* d, std::string& text)
{
    if (!optionIsValueType(d) || !SANE_OPTION_IS_ACTIVE(d->cap) || d->size <= 0)
        return false;
    // Size is rounded up to whole words plus a spare one, zero-filled: size 5 with 4-byte words
    // gives 3 words.
    std::vector<SANE_Word> words(((size_t)d->size + sizeof(SANE_Word)) / sizeof(SANE_Word) + 1, 0);
    if (sane_control_option(h, index, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    text.clear();
    switch (d->type) {
    case SANE_TYPE_BOOL:
        // Any nonzero word reads as "1".
        text = words[0] ? "1" : "0";
        break;
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        size_t n = wordCount(d);
        for (size_t i = 0; i < n; ++i) {
            if (i)
                text += ',';
            // Multi-word values are joined by commas, such as "10,20,30".
            text += d->type == SANE_TYPE_INT ? std::to_string(words[i]) : fixedToText(words[i]);
        }
        break;
    }
    case SANE_TYPE_STRING: {
        const char* s = reinterpret_cast<const char*>(words.data());
        // strnlen stops at the option size, so a string without a terminator still ends within the
        // buffer.
        text.assign(s, strnlen(s, (size_t)d->size));
        break;
    }
    default:
        return false;
    }
    return true;
}

SANE_Status writeOption(SANE_Handle h, SANE_Int index, const SANE_Option_Descriptor* d,
                        const std::string& text, SANE_Int* info)
{
    // info is cleared first so callers see no reload flags when returning early.
    if (info)
        *info = 0;
    if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return SANE_STATUS_INVAL;
    // A button takes no value; the text is ignored.
    if (d->type == SANE_TYPE_BUTTON)
        return sane_control_option(h, index, SANE_ACTION_SET_VALUE, nullptr, info);
    if (!optionIsValueType(d) || d->size <= 0)
        return SANE_STATUS_INVAL;
    std::vector<SANE_Word> words(((size_t)d->size + sizeof(SANE_Word)) / sizeof(SANE_Word) + 1, 0);
    switch (d->type) {
    case SANE_TYPE_BOOL: {
        SANE_Word w;
        // Accepts true/yes/false/no or the integers 0 and 1; anything else is invalid.
        if (text == "true" || text == "yes")
            w = SANE_TRUE;
        else if (text == "false" || text == "no")
            w = SANE_FALSE;
        else if (!parseInt(text, w) || (w != 0 && w != 1))
            return SANE_STATUS_INVAL;
        words[0] = w;
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        std::vector<std::string> parts = splitList(text);
        // The number of pieces must match the word count exactly: "1,2" for a three-word option is
        // rejected.
        if (parts.size() != wordCount(d))
            return SANE_STATUS_INVAL;
        for (size_t i = 0; i < parts.size(); ++i) {
            bool ok = d->type == SANE_TYPE_INT ? parseInt(parts[i], words[i]) : parseFixed(parts[i], words[i]);
            if (!ok)
                return SANE_STATUS_INVAL;
        }
        break;
    }
    case SANE_TYPE_STRING:
        // The text must fit with its terminator: size 8 allows at most 7 characters.
        if (text.size() + 1 > (size_t)d->size)
            return SANE_STATUS_INVAL;
        std::memcpy(words.data(), text.c_str(), text.size() + 1);
        break;
    default:
        return SANE_STATUS_INVAL;
    }
    return sane_control_option(h, index, SANE_ACTION_SET_VALUE, words.data(), info);
}

std::vector<std::pair<std::string, std::string>> snapshotOptions(SANE_Handle h)
{
    std::vector<std::pair<std::string, std::string>> values;
    SANE_Int n = optionCount(h);
    // Pairs come out in option index order; options that fail the storable check or the read are
    // left out.
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        std::string text;
        if (optionIsStorable(d) && readOption(h, i, d, text))
            values.emplace_back(d->name, text);
    }
    return values;
}

void applyOptions(SANE_Handle h, const std::vector<std::pair<std::string, std::string>>& values)
{
    // Two passes, because setting one value can make another option active or settable. Failures
    // in the first pass are expected and silent; only the second pass logs them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& v : values) {
            // Looked up again each time because a previous write may have changed the descriptors.
            OptionRef ref = findOption(h, v.first.c_str());
            if (!ref.desc || !optionIsStorable(ref.desc))
                continue;
            std::string current;
            // An option whose current text already equals the remembered text is not written, so
            // the second pass only touches values that still differ.
            if (readOption(h, ref.index, ref.desc, current) && current == v.second)
                continue;
            SANE_Status st = writeOption(h, ref.index, ref.desc, v.second, nullptr);
            if (st != SANE_STATUS_GOOD && pass == 1)
                KXSANE_LOG("KxSane: option %s not set to remembered value (%s)", v.first.c_str(), sane_strstatus(st));
        }
    }
}

std::string configFile()
{
    char dir[1024] = {0};
    // An unavailable or empty config path yields an empty string, which every caller treats as
    // having no settings file.
    if (KxBase_GetConfigPath(dir, sizeof dir) != KX_OK || !dir[0])
        return std::string();
    KxBase_CreateDir(dir);
    return std::string(dir) + "config.ini";
}

// Device and option names come from backends (over the network, for the net
// backend): nothing in them may break out of its INI line or section header.
std::string settingsSection(const std::string& deviceName)
{
    // Control characters, DEL and brackets become '_': "a[b]" gives section "device/a_b_".
    std::string section = "device/" + deviceName;
    for (char& c : section)
        if ((unsigned char)c < 0x20 || c == 0x7f || c == '[' || c == ']')
            c = '_';
    return section;
}

// Only letters, digits, '-', '_' and '.' are allowed: "tl-x" passes and "a b" does not.
bool isSafeKey(const char* name)
{
    if (!name || !*name)
        return false;
    for (const char* p = name; *p; ++p)
        if (!std::isalnum((unsigned char)*p) && *p != '-' && *p != '_' && *p != '.')
            return false;
    return true;
}

// Rejects control characters, including newline and tab, and DEL. An empty value passes.
bool isSafeValue(const std::string& value)
{
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Walks the device's current options rather than the file's keys, so stored keys for options the
// device lacks are ignored. kUnset as the default tells a missing key apart from a stored empty
// value.
std::vector<std::pair<std::string, std::string>> loadRememberedSettings(SANE_Handle h, const std::string& deviceName)
{
    std::vector<std::pair<std::string, std::string>> values;
    const std::string file = configFile();
    if (file.empty())
        return values;
    const std::string section = settingsSection(deviceName);
    // A 64 KiB buffer on the heap, reused for every option.
    std::unique_ptr<char[]> buf(new char[kValueBufferSize]);
    SANE_Int n = optionCount(h);
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!optionIsValueType(d) || !isSafeKey(d->name))
            continue;
        // Cleared so a failed read leaves no text from the previous option.
        buf[0] = 0;
        if (KxBase_GetProfileString(file.c_str(), section.c_str(), d->name, kUnset, buf.get(), kValueBufferSize) != KX_OK)
            continue;
        if (std::strcmp(buf.get(), kUnset) != 0)
            values.emplace_back(d->name, buf.get());
    }
    return values;
}

// Only the comparison with kUnset matters here, so a long value cut to 64 bytes still counts as
// present.
bool isRemembered(const std::string& deviceName, const std::string& option)
{
    const std::string file = configFile();
    if (file.empty() || !isSafeKey(option.c_str()))
        return false;
    char buf[64] = {0};
    KxBase_GetProfileString(file.c_str(), settingsSection(deviceName).c_str(), option.c_str(), kUnset, buf, sizeof buf);
    return std::strcmp(buf, kUnset) != 0;
}

void rememberSetting(const std::string& deviceName, const std::string& option, const std::string& value)
{
    // A line break would end the INI line early; such a value cannot be kept.
    if (!isSafeKey(option.c_str()) || !isSafeValue(value)) {
        // The name is printed only if it passed the key check; otherwise "?" keeps it out of the
        // log.
        KXSANE_LOG("KxSane: option %s of %s cannot be remembered", isSafeKey(option.c_str()) ? option.c_str() : "?",
                   deviceName.c_str());
        return;
    }
    const std::string file = configFile();
    if (file.empty())
        return;
    // Written to the same section that loadRememberedSettings and isRemembered read.
    if (KxBase_SetProfileString(file.c_str(), settingsSection(deviceName).c_str(), option.c_str(), value.c_str()) != KX_OK)
        KXSANE_LOG("KxSane: could not remember option %s of %s", option.c_str(), deviceName.c_str());
}

} // namespace nysane
