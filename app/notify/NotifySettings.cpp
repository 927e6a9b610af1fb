/*
 * Reads the notification settings from the data module's Settings row and the newest alarm text
 * from the saved data. Both have an answer for missing data, so callers need not check whether a
 * table or connection is open.
 */
#include "app/notify/NotifySettings.h"
#include "database/Dm.h"

namespace tv {

TDataSet *SettingsRowOrNull()
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return nullptr;
    return Dm->SettingsT;
}

TNotifySettings ReadNotifySettings()
{
    TNotifySettings s;
    TDataSet *t = SettingsRowOrNull();
    if (!t)
        return s;
    auto str = [t](const char *n) { return t->FieldByName(QString::fromLatin1(n))->AsString(); };
    auto flag = [t](const char *n) { return t->FieldByName(QString::fromLatin1(n))->AsBoolean(); };
    // A NULL number becomes the default given here, which repeats the one in TNotifySettings.
    auto num = [t](const char *n, int def) {
        TField *f = t->FieldByName(QString::fromLatin1(n));
        return f->IsNull() ? def : int(f->AsInteger());
    };
    s.GsmModem = flag("GsmModem");
    s.GsmModemReset = flag("GsmModemReset");
    s.SeeMeSms = flag("SeeMeSms");
    s.GsmResetInit = str("GsmResetInit");
    s.GsmOn = str("GsmOn");
    s.GsmOff = str("GsmOff");
    s.GsmModemAudCh = num("GsmModemAudCh", -1);
    s.SmsLength = num("SmsLength", 70);
    s.SpeechVolume = num("SpeechVolume", 100);
    s.SpeechPitch = num("SpeechPitch", 0);
    s.SpeechSpeed = num("SpeechSpeed", 0);
    s.SpeechEngine = str("SpeechEngine");
    s.SeeMeUrl = str("SeeMeUrl");
    s.SeeMeKey = str("SeeMeKey");
    return s;
}

// The fallback covers a missing or closed connection, an empty result, a NULL message and a failed
// query.
QString NewestAlarmMessage(TConnection *data, const QString &fallback)
{
    if (!data || !data->Connected())
        return fallback;
    try {
        // Alarms of the same time are ordered by ID, so the one with the highest ID wins.
        const Variant v = data->ScalarValue(QStringLiteral("SELECT Message2 FROM Alarms ORDER BY Idopont DESC, ID DESC"));
        return v.isNull() ? fallback : v.toString();
    } catch (const std::exception &) {
        return fallback;
    }
}

} // namespace tv
