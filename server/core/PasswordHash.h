#pragma once

#include <QString>

namespace vesk::server {

// argon2id password hashes (libsodium); the clear password is never kept.
class PasswordHash
{
public:
    // Throws VeskError when the hash cannot be computed (out of memory).
    static QString hash(const QString &password);
    static bool verify(const QString &hash, const QString &password);
    // A random password of letters and digits, for the demo users.
    static QString generate(int length = 12);
};

} // namespace vesk::server
