// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwordstore.h"

#include <QByteArray>

#include <sodium.h>

#include "configstore.h"

namespace {

const char* const kSection = "login";
const char* const kKey = "password";

bool sodiumReady()
{
    // Initialised once per process on first use, since the local static keeps later calls from
    // repeating sodium_init; a negative return makes every later hash and verify refuse.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

// Compares without stopping at the first difference.
bool sameText(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    // Different lengths set a bit at once, and the loop still runs over the whole shorter length
    // so that the work does not end at the first mismatch.
    unsigned char diff = x.size() == y.size() ? 0 : 1;
    const int n = qMin(x.size(), y.size());
    for (int i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

} // namespace

namespace PasswordStore {

QString hash(const QString& password)
{
    if (!sodiumReady())
        return QString();
    QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES] = {0};
    const int r = crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                    crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // The UTF-8 copy of the password is wiped whether or not hashing succeeded.
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    if (r != 0)
        return QString();
    return QString::fromLatin1(out);
}

QString transpose(const QString& password)
{
    QString padded = password;
    // A length that is already a multiple of four still gets four plus signs, so pad is 1 to 4:
    // "abcdef" becomes "abcdef++" with n = 2 columns.
    const int pad = 4 - password.size() % 4;
    padded += QString(pad, QLatin1Char('+'));
    const int n = padded.size() / 4;
    QString out;
    out.reserve(padded.size());
    // Read row by row across the columns, "abcdef++" gives "aebfc+d+".
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < n; ++c)
            out += padded.at(c * 4 + r);
    return out;
}

QString untranspose(const QString& stored)
{
    const int n = stored.size() / 4;
    QString out;
    out.reserve(n * 4);
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < 4; ++r) {
            // Undoes the transpose: with "aebfc+d+" and n = 2, column 0 takes positions 0, 2, 4
            // and 6 ("abcd") and column 1 takes 1, 3, 5 and 7 ("ef++"), and the padding is then
            // removed.
            const int pos = c + r * n;
            out += pos < stored.size() ? stored.at(pos) : QChar(0);
        }
    out.remove(QLatin1Char('+'));
    return out;
}

QString factoryDefault()
{
    // The configuration table's default for the key; an empty value counts
    // as unset, like every path setting.
    const QString def = QStringLiteral("quillfen");
    const QString value = getCfgValue(kSection, "defaultPassword", def);
    return value.isEmpty() ? def : value;
}

bool usesFactoryDefault()
{
    return getCfgValue(kSection, kKey, QString()).isEmpty();
}

bool check(const QString& typed)
{
    const QString stored = getCfgValue(kSection, kKey, QString());
    if (stored.isEmpty())
        return sameText(typed, factoryDefault());
    // A stored Argon2 string is checked by libsodium, which reads the hashing parameters from the
    // string itself.
    if (isHash(stored)) {
        if (!sodiumReady())
            return false;
        const QByteArray h = stored.toLatin1();
        QByteArray utf8 = typed.toUtf8();
        const bool ok = crypto_pwhash_str_verify(h.constData(), utf8.constData(),
                                                 static_cast<unsigned long long>(utf8.size())) == 0;
        sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
        return ok;
    }
    // The scrambled form of earlier versions: accepted this once, then the
    // hash takes its place.
    if (!sameText(typed, untranspose(stored)))
        return false;
    // true is returned even when this store fails, and in that case the scrambled value stays in
    // place for the next sign-in.
    store(typed);
    return true;
}

bool store(const QString& password)
{
    const QString h = hash(password);
    if (h.isEmpty())
        return false;
    saveCfgValue(kSection, kKey, h);
    // The store does not report write errors; read the value back.
    return getCfgValue(kSection, kKey, QString()) == h;
}

} // namespace PasswordStore
