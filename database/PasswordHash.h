#pragma once
// User passwords are kept as salted slow hashes (Users.PassNev / PassNow):
//   "pbkdf2$<iterations>$<salt, base64>$<hash, base64>"
// PBKDF2-HMAC-SHA256 with a random 16-byte salt and a 32-byte hash. The
// iteration count travels with the value, so it can be raised later without
// locking anybody out.

#include <QByteArray>
#include <QString>

namespace tv {

inline constexpr int kPasswordHashIterations = 100000;

// PBKDF2 with HMAC-SHA256 (RFC 8018); keyLength bytes.
QByteArray Pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations,
                            int keyLength);

// A new stored value for the password (a fresh salt every call).
QString HashPassword(const QString &password, int iterations = kPasswordHashIterations);

// A new password of that many letters and digits from the system's
// cryptographic source (confusable characters left out).
QString RandomPassword(int length = 16);

// True when the text has the stored-hash form.
bool IsPasswordHash(const QString &stored);

// True when the password hashes to the stored value. Anything that is not a
// well-formed stored hash (plain text, empty, damaged) never matches.
bool VerifyPassword(const QString &password, const QString &stored);

} // namespace tv
