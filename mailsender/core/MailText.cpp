/*
 * Turns recipient lists and free Unicode text into pieces that fit a mail header. SplitAddresses
 * cuts the list and keeps an item only if IsMailAddress accepts it, so FormatAddress can write
 * those addresses as Latin-1 without loss. PlainHeaderText decides which way header text takes:
 * ASCII, quoted when it is a name, or the base64 words of EncodedWords.
 */
#include "mailsender/core/MailText.h"

namespace tv::korvendel {

namespace {

// False for CR, LF and other controls too, so such text is encoded and cannot start a header line
// of its own.
bool PlainHeaderText(const QString &t)
{
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    // A text that looks like an encoded word must be encoded itself.
    return !t.contains(QStringLiteral("=?"));
}

QString Unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"'))
        s = s.mid(1, s.size() - 2);
    s.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return s.trimmed();
}

} // namespace

bool IsMailAddress(const QString &a)
{
    const int at = a.indexOf('@');
    if (at <= 0 || at != a.lastIndexOf('@') || at == a.size() - 1)
        return false;
    for (QChar c : a)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == '<' || c == '>' || c == '"' || c == ',' || c == ';')
            return false;
    return true;
}

TAddressList SplitAddresses(const QString &text)
{
    QStringList items;
    QString cur;
    bool quoted = false;
    // The quotes stay in cur: the comma in "Title, Name" splits nothing, and Unquote strips them
    // later.
    for (QChar c : text) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ',' || c == ';')) {
            items << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    items << cur;

    TAddressList out;
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        TMailAddress a;
        const int lt = item.lastIndexOf('<');
        const int gt = item.lastIndexOf('>');
        if (lt >= 0 && gt > lt && item.mid(gt + 1).trimmed().isEmpty()) {
            a.address = item.mid(lt + 1, gt - lt - 1).trimmed();
            a.name = Unquote(item.left(lt));
        } else {
            a.address = item;
        }
        if (IsMailAddress(a.address))
            out.addresses << a;
        else
            out.rejected << item;
    }
    return out;
}

QList<QByteArray> EncodedWords(const QString &text)
{
    // "=?UTF-8?B?" + base64 + "?=" within 75: 63 base64 characters, so at
    // most 45 bytes (a multiple of 3) of UTF-8 per word.
    constexpr int kMaxBytes = 45;
    QList<QByteArray> words;
    QByteArray chunk;
    const QList<uint> cps = text.toUcs4();
    for (uint cp : cps) {
        if (cp == '\r' || cp == '\n')
            cp = ' ';
        const QByteArray bytes = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1).toUtf8();
        // A character goes whole into one word: 44 bytes plus a 2-byte é would make 46, so the
        // word closes at 44. A full word has 45 bytes, 60 base64 characters, 72 in all.
        if (chunk.size() + bytes.size() > kMaxBytes) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words;
}

QByteArray EncodeHeaderText(const QString &text)
{
    if (PlainHeaderText(text))
        return text.toLatin1();
    return EncodedWords(text).join("\r\n ");
}

QByteArray FormatAddress(const TMailAddress &a)
{
    if (a.name.isEmpty())
        return a.address.toLatin1();
    QByteArray name;
    if (PlainHeaderText(a.name)) {
        QString q = a.name;
        // Backslashes first; the other way round would double those put before the quotes.
        q.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
        name = '"' + q.toLatin1() + '"';
    } else {
        name = EncodedWords(a.name).join(' ');
    }
    return name + " <" + a.address.toLatin1() + '>';
}

QString NormalizeCrLf(const QString &text)
{
    QString t = text;
    // All line ends become LF first, or the last step would turn an existing CR LF into CR CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace('\r', '\n');
    t.replace('\n', QStringLiteral("\r\n"));
    return t;
}

} // namespace tv::korvendel
