#pragma once
// The modem's reply stream (V.250 result codes, 3GPP TS 27.007/27.005
// indications) cut into events. Pure: bytes in, events out, the same events
// however the bytes are split.

#include <QByteArray>
#include <QString>
#include <vector>

namespace tv {

enum class TModemEventKind {
    Ok,          // OK
    Error,       // ERROR, +CME ERROR: n, +CMS ERROR: n (Code = n, -1 for plain ERROR)
    NoCarrier,   // NO CARRIER, NO ANSWER, NO DIALTONE
    Busy,        // BUSY
    Prompt,      // "> " of AT+CMGS (no line end)
    Ring,        // RING
    Clip,        // +CLIP: "number",type  (Text = number, may be empty)
    Cmgs,        // +CMGS: mr             (Code = mr)
    Cmt,         // +CMT: "sender",...  + the text line (Text = sender, Body = text)
    Line,        // any other line (echo, unsolicited codes)
    Overlong     // a line over the limit was dropped
};

struct TModemEvent {
    TModemEventKind Kind = TModemEventKind::Line;
    QString Text;
    QString Body;
    int Code = -1;
    // Final result codes end a command.
    bool IsFinal() const
    {
        return Kind == TModemEventKind::Ok || Kind == TModemEventKind::Error || Kind == TModemEventKind::NoCarrier ||
               Kind == TModemEventKind::Busy;
    }
    bool operator==(const TModemEvent &o) const { return Kind == o.Kind && Text == o.Text && Body == o.Body && Code == o.Code; }
};

class TModemReplyParser {
public:
    static constexpr int MaxLine = 4096;

    // Feeds received bytes; appends the events they complete to `out`.
    void Feed(const QByteArray &bytes, std::vector<TModemEvent> &out);
    void Feed(const char *data, size_t size, std::vector<TModemEvent> &out);
    void Reset();

    // The first quoted field of a header line ("+CMT: "x",..." -> x); empty when none.
    static QString FirstQuoted(const QByteArray &line);

private:
    void EndLine(std::vector<TModemEvent> &out);
    QByteArray line_;
    bool dropping_ = false;
    bool cmtPending_ = false;
    QString cmtSender_;
};

} // namespace tv
