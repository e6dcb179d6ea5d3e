/*
 * Uses libsodium to hash and check passwords with argon2id and to draw random passwords. Each
 * entry point first makes sure the library is initialised.
 */
#include "PasswordHash.h"

#include "VeskError.h"

#include <sodium.h>

namespace vesk::server {

namespace {

void ensureSodium()
{
    // sodium_init runs once per process through the static local. If it failed, every later call
    // throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw VeskError(QStringLiteral("Не удалось инициализировать libsodium"));
}

} // namespace

QString PasswordHash::hash(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw VeskError(QStringLiteral("Не удалось вычислить хэш пароля"));
    }
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString &hash, const QString &password)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    // An empty hash, or one too long to fit the STRBYTES buffer with its terminator, is refused
    // without calling libsodium.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) ==
           0;
}

QString PasswordHash::generate(int length)
{
    ensureSodium();
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < length; ++i)
        password += QLatin1Char(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]);
    return password;
}

} // namespace vesk::server
