// SPDX-License-Identifier: GPL-3.0-or-later
// The administrator password as config.ini keeps it ("login" / "password").
// Only an Argon2id hash is stored. An empty value means no password was ever
// set and the factory default ("login" / "defaultPassword") is in force. A
// value in the scrambled form of earlier versions is still accepted once and
// replaced by its hash at that sign-in. The password itself is never logged.
#pragma once

#include <QString>

namespace PasswordStore {

// libsodium's Argon2id string (interactive limits); empty when hashing failed.
QString hash(const QString& password);

// The scrambled form earlier versions stored, and its inverse.
QString transpose(const QString& password);
QString untranspose(const QString& stored);

// The factory default password, a setting of its own.
QString factoryDefault();

// No password has been stored: the factory default is in force.
bool usesFactoryDefault();

// Whether typed is the administrator password. A correct password still
// stored in the old scrambled form is replaced by its hash.
bool check(const QString& typed);

// Stores the hash of password; false when it did not reach config.ini.
bool store(const QString& password);

} // namespace PasswordStore
