// The main window's entries into the notifications: one-line forwards to
// app/notify, and the settings and tables the notifications read.
#include "app/core/MainForm.h"
#include "app/cycle/Platform.h"
#include "app/notify/Notifications.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include <QSerialPort>

namespace tv {

namespace {
// Builds the form's single TNotifications on first use and forwards phone, modem, mail and speech
// calls to it. The object is wired with callbacks that look up Dm, its tables and the form's flags
// when they are called, so a later change of these is seen without rewiring. The entries that
// start work go through Notifications() and may create the object, whereas the two closing entries
// test notify_ directly and do nothing if it was never built. The Telefonalhat and SMStKuldhet
// switches are kept in the ini file and decide at startup whether the modem is started.
const auto ReadSettings = ReadNotifySettings;
const auto settingsRow = SettingsRowOrNull;

QStringList KnownNumbers()
{
    QStringList list;
    if (!Dm || !Dm->Connection || !Dm->Connection->Connected())
        return list;
    // A failed query is not reported: the caller gets the numbers read so far, possibly none.
    try {
        QSqlQuery q = Dm->Connection->Prepare(QStringLiteral("SELECT Szam FROM Telefon2"));
        if (q.exec())
            while (q.next())
                list << q.value(0).toString();
    } catch (const std::exception &) {
    }
    return list;
}

QString LastAlarm(const QString &fallback) { return NewestAlarmMessage(Dm ? Dm->ConnectData : nullptr, fallback); }
} // namespace

TNotifications *TMainForm::Notifications()
{
    if (notify_)
        return notify_;
    TNotifyEnv env;
    env.Settings = ReadSettings;
    env.KnownNumbers = KnownNumbers;
    env.LastAlarm = LastAlarm;
    // Either switch is enough, because calls and text messages share the one phone queue.
    env.PhoneEnabled = [this] { return Telefonalhat || SMStKuldhet; };
    env.Closing = [this] { return FInFormClose; };
    env.InternetConnected = [] { return InternetConnected(); };
    // The object receives the addresses of this form's own members, so it must not outlive the
    // form.
    notify_ = new TNotifications(env, &TelefonSzabad, &UnSentMails, &NewEmail, this);
    TPhoneQueue *phone = notify_->Phone;
    phone->Table = [] { return Dm ? Dm->HivasT : nullptr; };
    phone->Archive = [] { return Dm ? Dm->ConnectData : nullptr; };
    // A reply goes to an explicit number, so both IDs are -1. It is queued as an SMS, without
    // ClearIfDone, and is due at once. By the time this runs notify_ is set, so QueueCall finds
    // the existing object.
    notify_->Modem->QueueSmsReply = [this](const QString &number, const QString &text) {
        QueueCall(-1, -1, true, false, number, text, TClock::Now());
    };
    TMailQueue *mail = notify_->Mail;
    mail->Definitions = []() -> TDataSet * { return Dm ? Dm->EmailTimeT : nullptr; };
    mail->Data = [] { return Dm ? Dm->ConnectData : nullptr; };
    mail->ExportForm = [this](int id, const QString &base, QString &err) { return MailFormExport(id, base, err); };
    mail->MonitorFile = [this](int id, QString &err) { return MailMonitorFile(id, err); };
    mail->ExpandText = [this](const QString &t) { return MailExpandText(t); };
    mail->DbNameLabel = [] { return DbName; };
    mail->MonitorFolders = [] {
        QStringList folders;
        // Rows are read by index instead of with First and Next, so this loop does not step the
        // table's current record. A closed or missing table gives an empty list.
        if (Dm && Dm->MonitorT && Dm->MonitorT->Active())
            for (int i = 0; i < Dm->MonitorT->RecordCount(); ++i)
                folders << Dm->MonitorT->FieldValue(i, Dm->MonitorT->FieldByName(QStringLiteral("Mappa"))->Index())
                               .toString();
        return folders;
    };
    return notify_;
}

void QueueCall(std::optional<int> TelefonID, std::optional<int> TelefonGroupID, bool SMS, bool ClearIfDone,
               const QString &Szam, const QString &Alarm, TDateTime Idopont)
{
    // Before the form exists, or after it is gone, the call is dropped silently.
    if (MainForm)
        MainForm->QueueCall(TelefonID, TelefonGroupID, SMS, ClearIfDone, Szam, Alarm, Idopont);
}

void TMainForm::QueueCall(std::optional<int> TelefonID, std::optional<int> TelefonGroupID, bool SMS,
                          bool ClearIfDone, const QString &Szam, const QString &Alarm, TDateTime Idopont)
{
    Notifications()->Phone->QueueCall(TelefonID, TelefonGroupID, SMS, ClearIfDone, Szam, Alarm, Idopont);
}

void TMainForm::HandlePhone() { Notifications()->Phone->HandlePhone(); }
void TMainForm::GsmWatchdog() { Notifications()->Modem->GsmWatchdog(); }
void TMainForm::StartModem() { Notifications()->Modem->StartModem(); }
void TMainForm::MakeEmail(const QString &ExtraMsg) { Notifications()->Mail->MakeEmail(ExtraMsg); }
void TMainForm::QueryUnsentMails() { Notifications()->Mail->QueryUnsentMails(); }
void TMainForm::SendEmail() { Notifications()->Mail->SendEmail(); }
void TMainForm::CloseGsmPorts()
{
    if (notify_)
        notify_->Modem->Close();
}

void TMainForm::CloseMailQueue()
{
    if (notify_)
        notify_->Mail->Close();
}

void TMainForm::StartModemIfEnabled()
{
    TIniFile &ini = IniFile();
    // Both switches count as on when the ini file has no entry for them.
    Telefonalhat = ini.ReadBool(QStringLiteral("TMainForm"), QStringLiteral("Telefonalhat.Checked"), true);
    SMStKuldhet = ini.ReadBool(QStringLiteral("TMainForm"), QStringLiteral("SMStKuldhet.Checked"), true);
    // The modem needs two things: at least one switch on, and GsmModem set in the settings.
    if ((Telefonalhat || SMStKuldhet) && ReadSettings().GsmModem)
        StartModem();
}

void TMainForm::CreateSpeechEngine()
{
    TSpVoice *voice = Notifications()->SpVoice;
    const QString stored = ReadSettings().SpeechEngine;
    const QStringList voices = voice->GetVoices(stored);
    if (voices.isEmpty()) {
        ErrorInfo(QStringLiteral("Hiba a beszéd szintetizátor indításakor.\r") +
                  QStringLiteral("Nincs telepített eSpeak NG hang."));
        // Listeners are told about the empty list too, with -1 for no selection.
        emit speechVoicesChanged(voices, -1);
        return;
    }
    int selected = -1;
    // The stored name is matched without regard to case, but SetVoice gets the spelling from the
    // list. With "hu" stored and the voices "en" and "HU", selected becomes 1 and "HU" is set. If
    // nothing matches, selected stays -1 and no voice is set here.
    for (int i = 0; i < voices.size(); ++i)
        if (voices[i].compare(stored, Qt::CaseInsensitive) == 0) {
            selected = i;
            voice->SetVoice(voices[i]);
        }
    emit speechVoicesChanged(voices, selected);
}

void TMainForm::ComboBox1Click(const QString &voice)
{
    // Saved first, because CreateSpeechEngine reads the chosen name back from the settings.
    // Without a settings row nothing is stored.
    if (TDataSet *t = settingsRow()) {
        t->Edit();
        t->FieldByName(QStringLiteral("SpeechEngine"))->SetAsString(voice);
        t->Post();
    }
    CreateSpeechEngine();
    // Set directly as well, so the test below uses the chosen voice even if it could not be
    // stored.
    Notifications()->SpVoice->SetVoice(voice);
    SpeechTestBtnClick();
}

void TMainForm::SpeechTestBtnClick()
{
    // A Telefon2T row still being edited is posted before the settings are read and the test is
    // spoken.
    if (Dm && Dm->Telefon2T && Dm->Telefon2T->Active() &&
        (Dm->Telefon2T->State() == DataSetState::Edit || Dm->Telefon2T->State() == DataSetState::Insert))
        Dm->Telefon2T->Post();
    const TNotifySettings s = ReadSettings();
    Notifications()->SpVoice->Speak(QStringLiteral("Ez egy beszéd teszt."),
                                    SpeechParams(s.SpeechVolume, s.SpeechPitch, s.SpeechSpeed));
}

namespace {
bool SwitchClick(bool checked, const QString &askOn, const QString &askOff, const QString &key, const QString &event,
                 const QString &name)
{
    // A refusal returns before anything is written, so the ini file and the event log hold only
    // confirmed changes.
    if (!UserPrompt().AskYesNo(checked ? askOn : askOff, TUserPrompt::Kind::Confirmation, true))
        return false;
    IniFile().WriteBool(QStringLiteral("TMainForm"), key, checked);
    // The previous value is taken as the opposite of the new one: switching on is logged as 0 to
    // 1, switching off as 1 to 0.
    if (Dm)
        LogUserValueChange(event, name, QString(), checked ? 0 : 1, checked ? 1 : 0);
    return true;
}
} // namespace

bool TMainForm::TelefonalhatClick(bool checked)
{
    if (!SwitchClick(checked, QStringLiteral("Engedélyezi a telefon hívásokat?"),
                     QStringLiteral("Letiltja a telefon hívásokat?"), QStringLiteral("Telefonalhat.Checked"),
                     QStringLiteral("Telefonálhat pipa kattintás"), QStringLiteral("Telefonálhat")))
        return false;
    // The flag changes only after the confirmation; a false result tells the caller that the old
    // state still holds.
    Telefonalhat = checked;
    // An open port is left alone, so switching on never restarts a running modem. Switching off
    // does not close the port, which the SMS side may still need.
    if (checked && !Notifications()->Modem->GSM->isOpen())
        StartModem();
    return true;
}

bool TMainForm::SMStKuldhetClick(bool checked)
{
    if (!SwitchClick(checked, QStringLiteral("Engedélyezi az SMS küldéseket?"),
                     QStringLiteral("Letiltja az SMS küldéseket?"), QStringLiteral("SMStKuldhet.Checked"),
                     QStringLiteral("SMS küldés gomb kattintás"), QStringLiteral("SMS-t küldhet ")))
        return false;
    SMStKuldhet = checked;
    // Calls and messages share one GSM port, so nothing is started here if the phone switch has
    // already opened it.
    if (checked && !Notifications()->Modem->GSM->isOpen())
        StartModem();
    return true;
}

} // namespace tv
