// Fuzzes what reaches the mail sender from outside: ToAddr and Subject texts
// of the queue and the server's reply lines. Input: a selector byte, then
// UTF-8 text (lines for the tracker, "C" or "S" first).

#include "mailsender/core/MailText.h"
#include "mailsender/core/SmtpTracker.h"

#include <cstdint>
#include <cstdlib>

using namespace tv::korvendel;

namespace {
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool HasBareLineBreak(const QByteArray &header)
{
    // A line break is allowed only as folding (CR LF + blank).
    for (int i = 0; i < header.size(); ++i) {
        if (header[i] == '\n' && (i == 0 || header[i - 1] != '\r' || i + 1 >= header.size() || header[i + 1] != ' '))
            return true;
        if (header[i] == '\r' && (i + 1 >= header.size() || header[i + 1] != '\n'))
            return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        const TAddressList l = SplitAddresses(text);
        for (const TMailAddress &a : l.addresses) {
            Check(IsMailAddress(a.address));
            Check(!HasBareLineBreak(FormatAddress(a)));
        }
        break;
    }
    case 1: {
        Check(!HasBareLineBreak(EncodeHeaderText(text)));
        QString back;
        for (const QByteArray &w : EncodedWords(text)) {
            Check(w.size() <= 75);
            back += QString::fromUtf8(QByteArray::fromBase64(w.mid(10, w.size() - 12)));
        }
        QString expected = text;
        expected.replace('\r', ' ').replace('\n', ' ');
        Check(back == expected);
        break;
    }
    default: {
        TSmtpTracker t;
        QList<TSmtpEvent> ev;
        for (const QString &line : text.split('\n')) {
            if (line.startsWith('C'))
                t.ClientLine(line.mid(1), ev);
            else
                t.ServerLine(line.mid(1), ev);
        }
        Check(t.SendEmailState() >= 0 && t.SendEmailState() <= int(ev.size()) + 1);
        break;
    }
    }
    return 0;
}
