/*
 * Turns a password into a self-describing text and later checks a typed password against it. The
 * text has four fields joined by '$': the prefix, the iteration count, the salt and the hash, the
 * last two in Base64. Checking parses that text and repeats the derivation with its own count and
 * salt, so texts made with different counts stay valid side by side.
 */
#include "database/PasswordHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>
#include <array>

namespace tv {

namespace {

constexpr int kBlock = 64;          // SHA-256 block size
constexpr int kDigest = 32;
constexpr int kSaltBytes = 16;
// A stored value is data from the project file: an absurd count must not
// freeze the login.
constexpr int kMaxIterations = 10000000;
const QString kPrefix = QStringLiteral("pbkdf2");

// HMAC-SHA256 with the key pads prepared once; one hash object reused.
class Hmac {
public:
    explicit Hmac(const QByteArray &key)
    {
        // A 64-byte key is used as it is; one of 65 bytes is first hashed to 32. Either way zeros
        // fill it up to the block size.
        QByteArray k = key.size() > kBlock ? QCryptographicHash::hash(key, QCryptographicHash::Sha256) : key;
        k.resize(kBlock, '\0');
        ipad_.resize(kBlock);
        opad_.resize(kBlock);
        for (int i = 0; i < kBlock; ++i) {
            ipad_[i] = char(k[i] ^ 0x36);
            opad_[i] = char(k[i] ^ 0x5c);
        }
    }
    // out = HMAC(key, a || b)
    void mac(QByteArrayView a, QByteArrayView b, char *out)
    {
        h_.reset();
        h_.addData(ipad_);
        h_.addData(a);
        if (!b.isEmpty())
            h_.addData(b);
        // The view points into the hash object's own buffer, so the inner digest is copied out
        // before the reset. The result is written after both inputs are consumed, which lets a
        // caller pass the same buffer as input and output.
        std::array<char, kDigest> inner;
        const QByteArrayView iv = h_.resultView();
        std::copy(iv.begin(), iv.end(), inner.begin());
        h_.reset();
        h_.addData(opad_);
        h_.addData(QByteArrayView(inner.data(), kDigest));
        const QByteArrayView ov = h_.resultView();
        std::copy(ov.begin(), ov.end(), out);
    }

private:
    QByteArray ipad_, opad_;
    QCryptographicHash h_{QCryptographicHash::Sha256};
};

// Goes through all bytes even after a difference, so the time taken does not tell where the first
// one is.
bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool DecodeBase64(const QString &text, QByteArray &out)
{
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return false;
    out = *r;
    return true;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt, hash;
};

bool Parse(const QString &stored, Parsed &p)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kPrefix)
        return false;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    if (!ok || p.iterations < 1 || p.iterations > kMaxIterations)
        return false;
    // Requiring exactly 32 hash bytes keeps an empty or shortened hash from matching. On failure p
    // may be partly filled.
    return DecodeBase64(parts[2], p.salt) && !p.salt.isEmpty() && DecodeBase64(parts[3], p.hash)
           && p.hash.size() == kDigest;
}

} // namespace

QByteArray Pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength)
{
    if (iterations < 1 || keyLength < 1)
        return {};
    Hmac hmac(password);
    QByteArray dk;
    dk.reserve(keyLength);
    std::array<char, kDigest> u, t;
    // Block numbers start at 1. For a keyLength of 40, block 1 gives 32 bytes and block 2 is cut
    // to 8.
    for (quint32 block = 1; dk.size() < keyLength; ++block) {
        char be[4];
        qToBigEndian(block, be);
        hmac.mac(salt, QByteArrayView(be, 4), u.data());
        t = u;
        for (int i = 1; i < iterations; ++i) {
            hmac.mac(QByteArrayView(u.data(), kDigest), {}, u.data());
            for (int j = 0; j < kDigest; ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        dk.append(t.data(), qMin<qsizetype>(kDigest, keyLength - dk.size()));
    }
    return dk;
}

QString HashPassword(const QString &password, int iterations)
{
    // Same bounds as in Parse; a larger count would give a text that can never be verified.
    iterations = qBound(1, iterations, kMaxIterations);
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Filled as four 32-bit words, so kSaltBytes must stay a multiple of 4 or the tail is left
    // uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray hash = Pbkdf2HmacSha256(password.toUtf8(), salt, iterations, kDigest);
    return kPrefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool IsPasswordHash(const QString &stored)
{
    Parsed p;
    return Parse(stored, p);
}

bool VerifyPassword(const QString &password, const QString &stored)
{
    Parsed p;
    if (!Parse(stored, p))
        return false;
    return SameBytes(Pbkdf2HmacSha256(password.toUtf8(), p.salt, p.iterations, int(p.hash.size())), p.hash);
}

QString RandomPassword(int length)
{
    // Leaves out I, O, l, 0 and 1, which are easily misread. The minus 1 below skips the
    // terminating null.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString out;
    out.reserve(length);
    QRandomGenerator *g = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[g->bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

} // namespace tv
