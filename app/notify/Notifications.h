#pragma once
// The notification services of the main window in one place: the modem, the
// SMS gateway, the telephone queue, the speech voice and the mail queue.

#include "app/notify/GsmModem.h"
#include "app/notify/MailQueue.h"
#include "app/notify/PhoneQueue.h"
#include "app/notify/SmsGateway.h"
#include "app/notify/Speech.h"

namespace tv {

class TNotifications : public QObject {
    Q_OBJECT
public:
    TNotifications(const TNotifyEnv &env, int *telefonSzabad, int *unSentMails, bool *newEmail,
                   QObject *parent = nullptr)
        : QObject(parent), SpVoice(new TSpVoice(this)), Modem(new TGsmModem(env, telefonSzabad, this)),
          Gateway(new TSmsGateway(Modem->GsmMemo, this)),
          Phone(new TPhoneQueue(env, telefonSzabad, Modem, Gateway, this)),
          Mail(new TMailQueue(unSentMails, newEmail, this))
    {
        Modem->SpVoice = SpVoice;
    }
    ~TNotifications() override
    {
        // The modem goes first: it still refers to the voice.
        delete Modem;
    }
    TSpVoice *SpVoice;
    TGsmModem *Modem;
    TSmsGateway *Gateway;
    TPhoneQueue *Phone;
    TMailQueue *Mail;
};

} // namespace tv
