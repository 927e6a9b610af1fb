#pragma once
// The telephone queue: jobs in the memory table HivasT (one call, or one
// SMS part each), worked one per after-scan pass once the line has rested;
// every attempt is archived in CallDone. A job that fails moves 30 s behind
// its group's last job; a success removes it (or its whole group).

#include "app/notify/NotifySettings.h"
#include "common/DelphiFmt.h"
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

namespace tv {

class TMemTable;
class TConnection;
class TGsmModem;
class TSmsGateway;

struct TPhoneJob {
    qint64 ID = 0;
    TDateTime Idopont = 0;
    QVariant TelefonID, TelefonGroupID;   // null when empty
    QString Szam;
    bool SMS = false;
    bool ClearIfDone = false;
    QString Alarm;
};

class TPhoneQueue : public QObject {
    Q_OBJECT
public:
    TPhoneQueue(TNotifyEnv env, int *telefonSzabad, TGsmModem *modem, TSmsGateway *gateway,
                QObject *parent = nullptr);

    // The queue table (Dm->HivasT) and the saved-data connection of the archive.
    std::function<TMemTable *()> Table;
    std::function<TConnection *()> Archive;

    void QueueCall(std::optional<int> TelefonID, std::optional<int> TelefonGroupID, bool SMS, bool ClearIfDone,
                   const QString &Szam, const QString &Alarm, TDateTime Idopont);
    void HandlePhone();
    // Either route of one SMS; done(accepted).
    void SendSMS(const QString &alarm, const QString &telszam, std::function<void(bool)> done);

    bool JobRunning() const { return running_; }
    const TPhoneJob &CurrentJob() const { return job_; }

private:
    void JobDone(bool ok);
    void StoreCallDone(const TPhoneJob &job, bool Done);
    TPhoneJob ReadJob(TMemTable &t) const;

    TNotifyEnv env_;
    int *szabad_;
    TGsmModem *modem_;
    TSmsGateway *gateway_;
    qint64 nextId_ = 1;   // never restarts: a rebuilt queue never reuses a running job's ID
    bool running_ = false;
    TPhoneJob job_;
};

} // namespace tv
