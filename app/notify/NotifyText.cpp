/*
 * Converts text between the program's strings and what the modem, the SMS gateway, file names and
 * the speech engine accept. The functions keep no state and don't call the devices themselves;
 * each result depends on the arguments alone. Input that doesn't fit is replaced, dropped or
 * reported by the return value or the error flag, not by an exception.
 */
#include "app/notify/NotifyText.h"
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace tv {

// Scans from one "<" to the next and replaces each bracketed name in place by a single character,
// so the final Latin-1 conversion gives one byte for each code.
QByteArray ParseGsmCommand(const QString &templ, bool *error)
{
    static const char *const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
                                          "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                          "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    if (error)
        *error = false;
    QString s = templ;
    // The comment is cut off before the scan, so brackets inside it are neither sent nor reported.
    const int comment = s.indexOf(QLatin1String("//"));
    if (comment >= 0)
        s.truncate(comment);
    int i = s.indexOf(QLatin1Char('<'));
    while (i >= 0) {
        // A doubled "<" stands for one literal "<"; the search goes on behind it, so "<<STX>" is
        // sent as the text "<STX>".
        if (i + 1 < s.size() && s[i + 1] == QLatin1Char('<')) {
            s.remove(i, 1);
            i = s.indexOf(QLatin1Char('<'), i + 1);
            continue;
        }
        const int close = s.indexOf(QLatin1Char('>'), i);
        bool matched = false;
        if (close > i) {
            const QString name = s.mid(i + 1, close - i - 1);
            // Names are tried before hexadecimal numbers: "<FF>" is the form feed, 12, and 255 has
            // to be written "<0xFF>".
            for (int c = 0; c < 32; ++c) {
                if (name.compare(QLatin1String(names[c]), Qt::CaseInsensitive) == 0) {
                    s.replace(i, close - i + 1, QChar(c));
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                QString hex = name;
                if (hex.toUpper().startsWith(QLatin1String("0X")))
                    hex = hex.mid(2);
                bool ok = false;
                const uint code = hex.toUInt(&ok, 16);
                // Only one byte fits: "<0x100>" is 256, so it is dropped and reported.
                if (ok && !hex.isEmpty() && code <= 0xFF) {
                    s.replace(i, close - i + 1, QChar(code));
                } else {
                    s.remove(i, close - i + 1);
                    if (error)
                        *error = true;
                    // The text behind the dropped name has moved to i, so the search starts there
                    // and not one further.
                    i = s.indexOf(QLatin1Char('<'), i);
                    continue;
                }
            }
        } else if (error) {
            *error = true;
        }
        // Going past the inserted character keeps a "<" produced by "<0x3C>" from being read as a
        // new bracket.
        i = s.indexOf(QLatin1Char('<'), i + 1);
    }
    return s.toLatin1();
}

// The parts joined give the text again, blanks included. With length 10, "Pump stopped. Check"
// becomes "Pump ", "stopped. " and "Check". Empty text gives no part at all.
QStringList SplitSms(const QString &text, int length)
{
    if (length < 1)
        length = DefaultSmsLength;
    QStringList parts;
    QString rest = text;
    while (!rest.isEmpty()) {
        QString part = rest.left(length);
        if (rest.size() > length) {
            // Without a blank or full stop the part keeps its full length. Otherwise at least one
            // character remains, so each round shortens the rest and the loop ends.
            const int cut = std::max(part.lastIndexOf(QLatin1Char(' ')), part.lastIndexOf(QLatin1Char('.')));
            if (cut >= 0)
                part.truncate(cut + 1);
        }
        rest.remove(0, part.size());
        parts << part;
    }
    return parts;
}

namespace {
// GSM 03.38 default alphabet: code -> Unicode.
const char16_t GsmAlphabet[128] = {
    u'@', u'£', u'$', u'¥', u'è', u'é', u'ù', u'ì', u'ò', u'Ç', u'\n', u'Ø', u'ø', u'\r', u'Å', u'å',
    u'Δ', u'_', u'Φ', u'Γ', u'Λ', u'Ω', u'Π', u'Ψ', u'Σ', u'Θ', u'Ξ', 0x1B, u'Æ', u'æ', u'ß', u'É',
    u' ', u'!', u'"', u'#', u'¤', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'¡', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'Ä', u'Ö', u'Ñ', u'Ü', u'§',
    u'¿', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'ä', u'ö', u'ñ', u'ü', u'à'};

// Maps the Hungarian vowels missing from the table to the nearest one it has; é, ö and ü are in it
// and pass unchanged.
char16_t Fold(char16_t c)
{
    switch (c) {
    case u'á': return u'a';
    case u'í': return u'i';
    case u'ó': return u'o';
    case u'ú': return u'u';
    case u'ő': return u'ö';
    case u'ű': return u'ü';
    case u'Á': return u'A';
    case u'Í': return u'I';
    case u'Ó': return u'O';
    case u'Ú': return u'U';
    case u'Ő': return u'Ö';
    case u'Ű': return u'Ü';
    default: return c;
    }
}
} // namespace

QByteArray GsmSmsText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = Fold(qc.unicode());
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            out.append(' ');
            continue;
        }
        // Stays "?" when the table has no match, as for "[" or "€".
        char code = '?';
        for (int k = 0; k < 128; ++k) {
            // The position in the table is the code sent: "ő" is folded to "ö" and becomes 0x7C.
            // "@" is code 0, so the result can hold zero bytes and its length must come from
            // size().
            if (GsmAlphabet[k] == c && k != 0x1B && k != 0x0A && k != 0x0D) {
                code = char(k);
                break;
            }
        }
        out.append(code);
    }
    return out;
}

bool IsDialableNumber(const QString &number)
{
    static const QRegularExpression re(QStringLiteral("^\\+?[0-9]{1,20}$"));
    return re.match(number).hasMatch();
}

QString NumberDigits(const QString &number)
{
    QString d;
    for (QChar c : number)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
    return d;
}

bool NumberInList(const QString &number, const QStringList &known)
{
    const QString d = NumberDigits(number);
    // Without this, a caller with no digits would match a list entry that has none either.
    if (d.isEmpty())
        return false;
    // Only digits count, so "+12 34" equals "1234"; a different prefix makes a different number.
    for (const QString &k : known)
        if (NumberDigits(k) == d)
            return true;
    return false;
}

QString GatewayUrl(const QString &base, const QString &key, const QString &message, const QString &number)
{
    // Encoding each value keeps a "&" or "=" in the message from starting another parameter: "a&b"
    // becomes "a%26b". The base goes in as it is.
    auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    return base + QStringLiteral("?key=") + enc(key) + QStringLiteral("&message=") + enc(message) +
           QStringLiteral("&number=") + enc(number);
}

QString MaskSecret(const QString &text, const QString &key)
{
    // Replacing an empty string would put asterisks between all the characters.
    if (key.isEmpty())
        return text;
    QString s = text;
    const QString stars(8, QLatin1Char('*'));
    // The encoded form goes first: with the key "a%", masking the raw form first would leave the
    // "25" of "a%25" behind. The fixed eight asterisks don't show the key's length.
    s.replace(QString::fromLatin1(QUrl::toPercentEncoding(key)), stars);
    s.replace(key, stars);
    return s;
}

QString SafeFileNamePart(const QString &name)
{
    QString s;
    s.reserve(name.size());
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            s += QLatin1Char('_');
        else
            s += c;
    }
    // Pairs of dots are replaced from the left, so "a..b" becomes "a_b" and the result can be
    // shorter than the name.
    s.replace(QLatin1String(".."), QLatin1String("_"));
    return s;
}

bool ParseVoiceDescription(const QString &description, QString &language, QString &variant)
{
    static const QString prefix = QStringLiteral("espeak-");
    // On a different prefix the two outputs keep their old values; with an empty language they are
    // written although the result is false.
    if (!description.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QString rest = description.mid(prefix.size()).toLower();
    const int plus = rest.indexOf(QLatin1Char('+'));
    language = plus < 0 ? rest : rest.left(plus);
    variant = plus < 0 ? QString() : rest.mid(plus + 1);
    return !language.isEmpty();
}

QString VoiceDescription(const QString &language, const QString &variant)
{
    QString d = QStringLiteral("eSpeak-") + language.toUpper();
    if (!variant.isEmpty())
        d += QLatin1Char('+') + variant.toUpper();
    return d;
}

TSpeechParams SpeechParams(int speechVolume, int speechPitch, int speechSpeed)
{
    TSpeechParams p;
    p.Volume = speechVolume;
    // Settings of -10 to 10 give a pitch of 0 to 100.
    p.Pitch = 50 + 5 * speechPitch;
    // The speed is exponential: 0 gives 175 and 5 about 303. At 10 the formula gives 525, which is
    // limited to 450, and at -10 about 58, which is raised to 80.
    const double rate = 175.0 * std::pow(3.0, speechSpeed / 10.0);
    p.Rate = int(std::lround(std::clamp(rate, 80.0, 450.0)));
    return p;
}

} // namespace tv
