// Handlers of the "Telefon", "Gsm" and "email" settings pages that work on
// the data module; the page views only call these.
#include "app/core/MainForm.h"
#include "app/notify/Notifications.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include <QFileInfo>
#include "database/Dm.h"

namespace tv {

namespace {
// Carries out what the settings pages' buttons ask for: swaps phone number priorities, starts test
// calls and messages, handles mails, fills in SMTP defaults and plays the configured sounds.
// Handlers that need a dataset test the data module and the dataset first and leave when it is not
// there. Where rows are changed past an open dataset, that dataset is reopened or requeried
// afterwards so the page shows the new state. The two log queries are rebuilt with a start date as
// a parameter, and their errors are shown instead of passed on.
const auto settingsRow = SettingsRowOrNull;

// Swaps the priority of the current number with its neighbour in the group.
void MoveNumber(int step)
{
    if (!Dm || !Dm->TelefonT || !Dm->TelefonT->Active() || Dm->TelefonT->IsEmpty())
        return;
    TDataSet *t = Dm->TelefonT;
    // Read before the Close below, because the current row and its fields are gone once the
    // dataset is closed.
    const qint64 id = t->FieldByName(QStringLiteral("ID"))->AsInteger();
    const qint64 p = t->FieldByName(QStringLiteral("Prioritas"))->AsInteger();
    const qint64 g = t->FieldByName(QStringLiteral("TelefonGroupID"))->AsInteger();
    TConnection *c = Dm->Connection;
    // Priority 1 is the top of a group, so there is no neighbour above it to swap with.
    if (step < 0 && p <= 1)
        return;
    if (step > 0) {
        // The lower end is asked from the table, per group. The number with the largest priority
        // has no neighbour below and stays.
        const Variant maxp =
            c->ScalarValue(QStringLiteral("SELECT MAX(Prioritas) AS maxp FROM Telefon2 WHERE TelefonGroupID=?"), {g});
        if (maxp.isNull() || p >= maxp.toInt())
            return;
    }
    // The updates go through the connection, so the dataset is closed around them and loads the
    // new order when it opens again.
    t->Close();
    // The neighbour moves first. With p = 3 and step = -1, the row at 2 becomes 3 and then the
    // current row becomes 2. For a moment both hold 3, which is why the second update goes by ID.
    // In the reverse order this update would match both rows.
    c->Execute(QStringLiteral("UPDATE Telefon2 SET Prioritas=? WHERE TelefonGroupID=? AND Prioritas=?"), {p, g, p + step});
    c->Execute(QStringLiteral("UPDATE Telefon2 SET Prioritas=? WHERE ID=?"), {p + step, id});
    t->Open();
    // Returns to the moved number, so repeated clicks keep moving the same one.
    t->Locate(QStringLiteral("ID"), Variant(id));
}

QString NewestAlarmOr(const QString &fallback)
{
    return NewestAlarmMessage(Dm ? Dm->ConnectData : nullptr, fallback);
}
} // namespace

void TMainForm::UpSzamBtnClick() { MoveNumber(-1); }
void TMainForm::DownSzamBtnClick() { MoveNumber(+1); }

void TMainForm::ModemTestBtnClick(const QString &szam)
{
    // The list only has to hold a row; the number called is the argument, not a field of that row.
    if (!Dm || !Dm->TelefonT || !Dm->TelefonT->Active() || Dm->TelefonT->IsEmpty()) {
        ErrorInfo(QStringLiteral("Adjon hozzá a listához egy telefonszámot."));
        return;
    }
    // Goes straight to the modem, while the two tests below go through QueueCall.
    Notifications()->Modem->Hivas(QStringLiteral("Ez egy hívás teszt."), szam, {});
}

void TMainForm::ModemCallTestBtnClick(const QString &szam)
{
    if (szam.trimmed().isEmpty()) {
        ErrorInfo(QStringLiteral("Nem adott meg telefonszámot!"));
        return;
    }
    QueueCall(std::nullopt, std::nullopt, false, false, szam,
              NewestAlarmOr(QStringLiteral("Még nem volt riasztás! Ez egy riasztás teszt.")), TClock::Now());
}

void TMainForm::ModemSMSTestBtnClick(const QString &szam)
{
    if (szam.trimmed().isEmpty()) {
        ErrorInfo(QStringLiteral("Nem adott meg telefonszámot!"));
        return;
    }
    // Takes the same path as the call test, but with the third argument true and -1 in place of
    // the two empty leading arguments.
    QueueCall(-1, -1, true, false, szam,
              NewestAlarmOr(QStringLiteral("Még nem volt riasztás! Ez egy riasztás teszt.")), TClock::Now());
}

bool TMainForm::TelefonTabVisible()
{
    TDataSet *s = settingsRow();
    if (!s)
        return false;
    // A tick still in edit is posted before the two flags decide whether the tab shows.
    if (s->State() == DataSetState::Edit)
        s->Post();
    return s->FieldByName(QStringLiteral("GsmModem"))->AsBoolean() ||
           s->FieldByName(QStringLiteral("SeeMeSms"))->AsBoolean();
}

void TMainForm::SeeMeSmsCheckClick()
{
    TDataSet *s = settingsRow();
    // The field can be written only while the row is in edit, and the user's own edit is the one
    // that stores it. An address already entered is kept.
    if (!s || s->State() != DataSetState::Edit)
        return;
    if (s->FieldByName(QStringLiteral("SeeMeUrl"))->AsString().isEmpty())
        s->FieldByName(QStringLiteral("SeeMeUrl"))->SetAsString(TSmsGateway::DefaultUrl());
}

void TMainForm::SendMailBtnClick(qint64 emailId)
{
    if (!Dm || !Dm->EmailTimeT || !Dm->EmailTimeT->Active())
        return;
    // Locate makes the mail's row current before MakeEmail runs, which gets no ID. The counter
    // rises only for a row that was found; the page request below is sent either way.
    if (Dm->EmailTimeT->Locate(QStringLiteral("ID"), Variant(emailId))) {
        MakeEmail({});
        ++UnSentMails;
    }
    emit activePageRequested(QStringLiteral("SettingsTab"));
}

void TMainForm::SpeedButton3Click()
{
    if (!UserPrompt().AskYesNo(QStringLiteral("Beírjam az alapértelmezett értékeket?")))
        return;
    TDataSet *s = settingsRow();
    if (!s)
        return;
    // Server, user and password are the installation's: ini [Smtp].
    TIniFile &ini = IniFile();
    // Existing values are overwritten in one edit, so the six fields are stored together by the
    // single Post.
    s->Edit();
    s->FieldByName(QStringLiteral("SmtpPort"))->SetAsString(QStringLiteral("587"));
    s->FieldByName(QStringLiteral("SmtpLocalPort"))->SetAsString(QStringLiteral("2001"));
    s->FieldByName(QStringLiteral("NoMailInAdmin"))->SetAsBoolean(true);
    s->FieldByName(QStringLiteral("SmtpServer"))->SetAsString(ini.ReadString(QStringLiteral("Smtp"), QStringLiteral("DefaultServer")));
    s->FieldByName(QStringLiteral("SmtpUser"))->SetAsString(ini.ReadString(QStringLiteral("Smtp"), QStringLiteral("DefaultUser")));
    s->FieldByName(QStringLiteral("SmtpPwd"))->SetAsString(ini.ReadString(QStringLiteral("Smtp"), QStringLiteral("DefaultPassword")));
    s->Post();
}

void TMainForm::BitBtn6Click()
{
    if (!UserPrompt().AskYesNo(QStringLiteral("Biztos hogy törölni szeretnéd az elküldetlen leveleket?")))
        return;
    Notifications()->Mail->DeleteUnsent();
    // Requeried only when already open; a closed list is not opened just for this.
    if (Dm && Dm->SentEmailQ && Dm->SentEmailQ->Active())
        Dm->SentEmailQ->Requery();
}

void TMainForm::ResendMailBtnClick(qint64 sentId)
{
    const QString text = Notifications()->Mail->Resend(sentId);
    if (Dm && Dm->SentEmailQ && Dm->SentEmailQ->Active())
        Dm->SentEmailQ->Requery();
    // Shown last, when the list already reflects the resend.
    UserPrompt().ShowMessage(text);
}

void TMainForm::OpenSentList(TDateTime from)
{
    if (!Dm || !Dm->SentEmailQ)
        return;
    TSqlQuery *q = Dm->SentEmailQ;
    q->Close();
    q->SetSQL(QStringLiteral("SELECT * FROM SentEmail WHERE SendTime>=:from"));
    q->SetParam(QStringLiteral("from"), Variant::fromDateTime(from));
    try {
        q->Open();
        q->Last();
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }
}

void TMainForm::CallPagesChange(bool archiveShown)
{
    if (!Dm || !Dm->CallDoneQ)
        return;
    TSqlQuery *q = Dm->CallDoneQ;
    // The call log stays open only while the archive is shown, so switching away ends here with
    // the query closed.
    q->Close();
    if (!archiveShown)
        return;
    // TDateTime counts days, and the integer cast drops the time of day. 720 hours are 30 days, so
    // at 45000.6 the limit becomes 44970.0, the midnight 30 days back.
    const TDateTime from = double(qint64(TClock::Now())) - 720.0 / 24.0;
    q->SetSQL(QStringLiteral("SELECT * FROM CallDone WHERE Idopont>=:from"));
    q->SetParam(QStringLiteral("from"), Variant::fromDateTime(from));
    try {
        q->Open();
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }
}

namespace {
QString SoundSetting(const char *field)
{
    TDataSet *s = SettingsRowOrNull();
    // FindField gives null for a missing column, so a missing row or column ends as an empty path
    // and the callers play nothing.
    TField *f = s ? s->FindField(QString::fromLatin1(field)) : nullptr;
    return f ? NormalizeStoredPath(f->AsString()) : QString();
}
} // namespace

void TMainForm::SpeedButton1Click()
{
    const QString file = SoundSetting("AlarmSound");
    // A configured file that no longer exists is passed over without a message.
    if (!file.isEmpty() && QFileInfo::exists(file))
        PlaySoundFile(file);
}

void TMainForm::SpeedButton2Click()
{
    const QString file = SoundSetting("EventSound");
    if (!file.isEmpty() && QFileInfo::exists(file))
        PlaySoundFile(file);
}

} // namespace tv
