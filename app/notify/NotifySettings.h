#pragma once
// The Settings values the notifications read, taken fresh at each use from
// whoever provides them (the main window reads the Settings row; tests fill
// them directly).

#include "common/DelphiFmt.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace tv {

struct TNotifySettings {
    bool GsmModem = false;
    bool GsmModemReset = false;
    bool SeeMeSms = false;
    QString GsmResetInit, GsmOn, GsmOff;
    int GsmModemAudCh = -1;
    int SmsLength = 70;
    int SpeechVolume = 100, SpeechPitch = 0, SpeechSpeed = 0;
    QString SpeechEngine;
    QString SeeMeUrl, SeeMeKey;
};

// What the notifications need from the rest of the program.
struct TNotifyEnv {
    std::function<TNotifySettings()> Settings = [] { return TNotifySettings{}; };
    // Numbers of the telephone list (Telefon2.Szam): callers and SMS senders obeyed.
    std::function<QStringList()> KnownNumbers = [] { return QStringList{}; };
    // The newest alarm message, or `fallback` when there is none.
    std::function<QString(const QString &fallback)> LastAlarm = [](const QString &f) { return f; };
    // Calls or SMS enabled (the two check boxes of the telephone page).
    std::function<bool()> PhoneEnabled = [] { return true; };
    std::function<bool()> InternetConnected = [] { return true; };
    std::function<bool()> Closing = [] { return false; };
};

class TConnection;
class TDataSet;
// The data module's Settings row when it is open, else nullptr.
TDataSet *SettingsRowOrNull();
// The values above from that row (defaults without it).
TNotifySettings ReadNotifySettings();
// The newest Alarms.Message2 of the saved-data database, or `fallback`.
QString NewestAlarmMessage(TConnection *data, const QString &fallback);

} // namespace tv
