/*
 * Turns the modem's bytes into events. Feed gathers them in line_ up to a line feed and EndLine
 * classifies the finished line; the prompt, which has no line end, is spotted byte by byte. What
 * is half received stays in the members between calls, so a reply may arrive split anywhere. A
 * +CMT header gives no event by itself: its sender is kept until the following line completes it.
 */
#include "app/notify/ModemReply.h"

namespace tv {

namespace {
// Modem text is ASCII but a +CMT body or an echo may carry 8-bit bytes.
QString Text(const QByteArray &b) { return QString::fromLatin1(b); }

// The whole rest of the line must be a number, blanks around it aside: "+CMGS: 12" read from 6
// gives 12, while "12,5" or nothing gives -1.
int NumberAfter(const QByteArray &line, int from)
{
    bool ok = false;
    const int n = line.mid(from).trimmed().toInt(&ok);
    return ok ? n : -1;
}
} // namespace

void TModemReplyParser::Reset()
{
    line_.clear();
    dropping_ = false;
    cmtPending_ = false;
    cmtSender_.clear();
}

QString TModemReplyParser::FirstQuoted(const QByteArray &line)
{
    const int a = line.indexOf('"');
    if (a < 0)
        return {};
    const int b = line.indexOf('"', a + 1);
    if (b < 0)
        return {};
    return Text(line.mid(a + 1, b - a - 1));
}

void TModemReplyParser::Feed(const QByteArray &bytes, std::vector<TModemEvent> &out)
{
    Feed(bytes.constData(), size_t(bytes.size()), out);
}

void TModemReplyParser::Feed(const char *data, size_t size, std::vector<TModemEvent> &out)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            // This line feed ends an overlong line, so its tail is not parsed as a reply.
            if (dropping_)
                dropping_ = false;
            else
                EndLine(out);
            line_.clear();
            continue;
        }
        if (dropping_)
            continue;
        // Tested before the append: a line of exactly 4096 bytes passes, and one more byte reports
        // Overlong once and skips the rest.
        if (line_.size() >= MaxLine) {
            dropping_ = true;
            line_.clear();
            out.push_back({TModemEventKind::Overlong, {}, {}, -1});
            continue;
        }
        line_.append(c);
        // The SMS prompt has no line end; a +CMT body line is never a prompt.
        if (!cmtPending_ && line_.size() == 2 && line_[0] == '>' && line_[1] == ' ') {
            out.push_back({TModemEventKind::Prompt, {}, {}, -1});
            line_.clear();
        }
    }
}

void TModemReplyParser::EndLine(std::vector<TModemEvent> &out)
{
    // Trailing CRs go first; otherwise the echo split below would take the last one for its
    // separator and find an empty answer.
    QByteArray l = line_;
    while (!l.isEmpty() && l.endsWith('\r'))
        l.chop(1);
    // Checked before any result code, so an SMS whose text is "OK" or "RING" stays a message.
    if (cmtPending_) {
        // The text line follows the header at once.
        cmtPending_ = false;
        out.push_back({TModemEventKind::Cmt, cmtSender_, Text(l), -1});
        cmtSender_.clear();
        return;
    }
    // An echoed command ends in CR only; what follows a CR inside the line is the answer.
    const int cr = l.lastIndexOf('\r');
    // "AT+CSQ\rOK" gives a Line event with the echo, then Ok.
    if (cr >= 0) {
        out.push_back({TModemEventKind::Line, Text(l.left(cr)), {}, -1});
        l = l.mid(cr + 1);
    }
    if (l.isEmpty())
        return;
    auto push = [&](TModemEventKind k, int code = -1, const QString &text = {}) {
        out.push_back({k, text, {}, code});
    };
    // Result codes without a value must fill the whole line; those with one are matched by their
    // prefix.
    if (l == "OK")
        push(TModemEventKind::Ok);
    else if (l == "ERROR")
        push(TModemEventKind::Error);
    else if (l.startsWith("+CME ERROR:"))
        push(TModemEventKind::Error, NumberAfter(l, 11));
    else if (l.startsWith("+CMS ERROR:"))
        push(TModemEventKind::Error, NumberAfter(l, 11));
    else if (l == "NO CARRIER" || l == "NO ANSWER" || l == "NO DIALTONE")
        push(TModemEventKind::NoCarrier);
    else if (l == "BUSY")
        push(TModemEventKind::Busy);
    else if (l == "RING")
        push(TModemEventKind::Ring);
    else if (l.startsWith("+CLIP:"))
        push(TModemEventKind::Clip, -1, FirstQuoted(l));
    else if (l.startsWith("+CMGS:"))
        push(TModemEventKind::Cmgs, NumberAfter(l, 6));
    else if (l.startsWith("+CMT:")) {
        // No event yet; a header without a quoted field leaves the sender empty.
        cmtPending_ = true;
        cmtSender_ = FirstQuoted(l);
    } else
        push(TModemEventKind::Line, -1, Text(l));
}

} // namespace tv
