/*
 * Keeps outgoing calls and SMS as rows of a memory table and works them off one at a time.
 * HandlePhone, called repeatedly, copies the first due row into job_ and starts it by modem or
 * gateway; the result comes back to JobDone, which archives the attempt and then deletes the row
 * or postpones it. running_ bars a second job in between, and the shared counter behind szabad_
 * holds jobs back until it reaches 6.
 */
#include "app/notify/PhoneQueue.h"
#include "app/notify/GsmModem.h"
#include "app/notify/NotifyText.h"
#include "app/notify/SmsGateway.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/SavedDataSets.h"

namespace tv {

namespace {
Variant ToVariant(const std::optional<int> &v) { return v ? Variant(qint64(*v)) : Variant(); }
QVariant IdValue(TField *f) { return f->IsNull() ? QVariant() : QVariant(f->AsInteger()); }
// TDateTime counts in days.
constexpr double Second = 1.0 / 86400.0;
} // namespace

TPhoneQueue::TPhoneQueue(TNotifyEnv env, int *telefonSzabad, TGsmModem *modem, TSmsGateway *gateway, QObject *parent)
    : QObject(parent), env_(std::move(env)), szabad_(telefonSzabad), modem_(modem), gateway_(gateway)
{
}

void TPhoneQueue::QueueCall(std::optional<int> TelefonID, std::optional<int> TelefonGroupID, bool SMS,
                            bool ClearIfDone, const QString &Szam, const QString &Alarm, TDateTime Idopont)
{
    TMemTable *t = Table ? Table() : nullptr;
    if (!t)
        return;
    // Opened by the first entry; until then HandlePhone takes the closed table for an empty queue.
    if (!t->Active()) {
        t->SetSort(QString::fromLatin1(HivasIndexSort));
        t->Open();
    }
    // A long SMS becomes several rows with the same time and target, each sent and archived on its
    // own. An empty SMS adds no row, while a voice call has exactly one.
    const QStringList parts = SMS ? SplitSms(Alarm, env_.Settings().SmsLength) : QStringList{Alarm};
    for (const QString &part : parts) {
        // JobDone finds the row again by this number, so it must stay unique within the table.
        t->AppendRecord({{QStringLiteral("ID"), Variant(nextId_++)},
                         {QStringLiteral("Idopont"), Variant::fromDateTime(Idopont)},
                         {QStringLiteral("TelefonID"), ToVariant(TelefonID)},
                         {QStringLiteral("TelefonGroupID"), ToVariant(TelefonGroupID)},
                         {QStringLiteral("Szam"), Variant(Szam)},
                         {QStringLiteral("SMS"), Variant(SMS)},
                         {QStringLiteral("ClearIfDone"), Variant(ClearIfDone)},
                         {QStringLiteral("Alarm"), Variant(part)}});
    }
}

// Copies the row, because the table may move or be rebuilt before the result arrives.
TPhoneJob TPhoneQueue::ReadJob(TMemTable &t) const
{
    TPhoneJob j;
    j.ID = t.FieldByName(QStringLiteral("ID"))->AsInteger();
    j.Idopont = t.FieldByName(QStringLiteral("Idopont"))->AsDateTime();
    j.TelefonID = IdValue(t.FieldByName(QStringLiteral("TelefonID")));
    j.TelefonGroupID = IdValue(t.FieldByName(QStringLiteral("TelefonGroupID")));
    j.Szam = t.FieldByName(QStringLiteral("Szam"))->AsString();
    j.SMS = t.FieldByName(QStringLiteral("SMS"))->AsBoolean();
    j.ClearIfDone = t.FieldByName(QStringLiteral("ClearIfDone"))->AsBoolean();
    j.Alarm = t.FieldByName(QStringLiteral("Alarm"))->AsString();
    return j;
}

void TPhoneQueue::HandlePhone()
{
    const TNotifySettings s = env_.Settings();
    if (!s.GsmModem && !s.SeeMeSms)
        return;
    // Each call raises the counter by one from 1 up to 6, even with an empty queue, so a line set
    // to 1 is used at the fifth call. A 0 stays until other code changes it.
    if (*szabad_ >= 1 && *szabad_ <= 5)
        ++*szabad_;
    TMemTable *t = Table ? Table() : nullptr;
    if (running_ || !t || !t->Active() || t->IsEmpty() || *szabad_ < 6)
        return;
    try {
        const TDateTime now = TClock::Now();
        bool due = false;
        // Takes the first due row in the table's order and leaves the cursor on it for ReadJob.
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->FieldByName(QStringLiteral("Idopont"))->AsDateTime() <= now) {
                due = true;
                break;
            }
        }
        if (!due)
            return;
        job_ = ReadJob(*t);
        // Set before sending, because SendSMS may call done at once; set afterwards, it would undo
        // JobDone's reset and block the queue.
        running_ = true;
        auto done = [this](bool ok) { JobDone(ok); };
        if (job_.SMS)
            SendSMS(job_.Alarm, job_.Szam, done);
        else
            modem_->Hivas(job_.Alarm, job_.Szam, done);
    } catch (const std::exception &e) {
        // The row is not removed here, so a later call can try it again.
        running_ = false;
        ErrorInfo(QStringLiteral("Hiba beszédhíváskor! ") + ExceptionText(e));
    }
}

void TPhoneQueue::JobDone(bool ok)
{
    running_ = false;
    // Archived before the row is looked up, so failed attempts and jobs whose row has gone are
    // recorded too.
    StoreCallDone(job_, ok);
    TMemTable *t = Table ? Table() : nullptr;
    try {
        if (!t || !t->Active() || !t->Locate(QStringLiteral("ID"), Variant(job_.ID)))
            return;   // the queue was rebuilt meanwhile
        const QVariant group = job_.TelefonGroupID;
        auto sameGroup = [&] { return IdValue(t->FieldByName(QStringLiteral("TelefonGroupID"))) == group; };
        if (ok) {
            if (t->FieldByName(QStringLiteral("ClearIfDone"))->AsBoolean()) {
                t->First();
                while (!t->Eof()) {
                    // Delete brings up the following row by itself; a Next after it would skip
                    // one.
                    if (sameGroup())
                        t->Delete();
                    else
                        t->Next();
                }
            } else {
                t->Delete();
            }
            return;
        }
        // A failed job goes behind its group, so the other entries get their turn first. If it was
        // due at 10:00:00 and a later row of the group at 10:00:20, it is tried again at 10:00:50.
        TDateTime last = t->FieldByName(QStringLiteral("Idopont"))->AsDateTime();
        for (; !t->Eof(); t->Next())
            if (sameGroup())
                last = std::max(last, t->FieldByName(QStringLiteral("Idopont"))->AsDateTime());
        // The loop has run to the end of the table, so the row must be found again before the
        // edit.
        if (t->Locate(QStringLiteral("ID"), Variant(job_.ID))) {
            t->Edit();
            t->FieldByName(QStringLiteral("Idopont"))->SetAsDateTime(last + 30 * Second);
            t->Post();
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba beszédhíváskor! ") + ExceptionText(e));
    }
}

// Without an archive connection the attempt is not recorded. A failed insert is only logged, so
// JobDone still updates the queue.
void TPhoneQueue::StoreCallDone(const TPhoneJob &job, bool Done)
{
    TConnection *c = Archive ? Archive() : nullptr;
    if (!c)
        return;
    const QString sql = QStringLiteral("INSERT INTO CallDone (Idopont, TelefonID, TelefonGroupID, Szam, SMS, "
                                       "ClearIfDone, Alarm, Done) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    try {
        // The statement is the same for every database; only the form of the time value depends on
        // the dialect.
        const QVariant when = c->Dialect().isSqlServer() ? QVariant(DateTimeToQ(job.Idopont))
                                                         : Variant::fromDateTime(job.Idopont).toQVariant();
        c->Execute(sql, {when, job.TelefonID, job.TelefonGroupID, job.Szam, job.SMS ? 1 : 0, job.ClearIfDone ? 1 : 0,
                         job.Alarm, Done ? 1 : 0});
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("A kimenő hívás tárolása nem sikerült. ") + ExceptionText(e) + QStringLiteral(" ") +
                  sql);
    }
}

// The gateway takes precedence when both ways are switched on. Every branch must call done or hand
// it on: a branch without it would leave running_ set and no further job would start.
void TPhoneQueue::SendSMS(const QString &alarm, const QString &telszam, std::function<void(bool)> done)
{
    const TNotifySettings s = env_.Settings();
    if (s.SeeMeSms) {
        // While a modem dialogue runs the job counts as failed, and JobDone postpones it.
        if (modem_->DialogueRunning())
            return done(false);
        modem_->BeginLine();
        // The line is already taken here, so this early exit has to give it back as well.
        if (!env_.InternetConnected()) {
            modem_->EndLine();
            return done(false);
        }
        // The line is released before done reports the result, for success and failure alike.
        gateway_->Send(s.SeeMeUrl, s.SeeMeKey, alarm, telszam, [this, done](bool ok) {
            modem_->EndLine();
            done(ok);
        });
        return;
    }
    if (s.GsmModem)
        return modem_->SendSMS(alarm, telszam, done);
    // The settings are read anew here, so both ways may be off although HandlePhone found one on.
    done(false);
}

} // namespace tv
