// A composed mail goes out through the real mail sender to a real SMTP
// server (aiosmtpd) and its row is marked processed.
#include "../mailsender/MailTestSupport.h"
#include "app/notify/MailQueue.h"
#include "common/ProgramDir.h"
#include "database/dataset/DataSet.h"
#include <QCoreApplication>

using namespace mailtest;

// Composes a mail from a definition row, has a separately started sender process deliver it to a
// local SMTP peer, and then checks both ends: the Processed values in the queue and the messages
// the peer collected. The environment and the design row have to be in place before the first
// SendEmail, because the child process inherits the variables when it starts. A second round sends
// a row inserted by SQL with a null Processed, and a third deletes such a row without sending it.
TEST(MailEndToEnd, QueuedMailWithAttachmentIsSentAndMarked)
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so neither may
    // be a temporary.
    static int argc = 1;
    static char name[] = "mail_e2e";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Home home;
    SmtpPeer peer(home.path);
    home.Settings(peer.Port());
    home.Queue({});
    tv::SetProgramDir(home.path);
    // The sender started by the program inherits the program folder.
    qputenv("TARVOLIN_HOME", home.path.toUtf8());
    // The lock files polled further down are looked for in this run folder, so it must be set
    // before the sender starts.
    qputenv("XDG_RUNTIME_DIR", (home.path + "/run").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QDir().mkpath(home.path + "/Monitor");
    {
        tv::TConnection design("e2e-design");
        design.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.DesignFile());
        design.Open();
        design.Execute("insert into Monitor (MonitorName, Mappa) values (?, ?)", {"Hőfok", home.path + "/Monitor"});
    }
    const QString attachment = home.path + "/Monitor/hőfok.csv";
    {
        // The scope closes the file, which flushes it to disk before the sender process can read
        // it.
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Idő;Érték\r\n10:00;21,5\r\n");
    }
    tv::TConnection data("e2e");
    data.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.DataFile());
    data.Open();
    tv::TMemTable defs("EmailTimeT");
    defs.SetFieldDefs(tv::FindTableDef(tv::TableHome::Memory, "EmailTimeT")->fields);
    defs.Open();
    defs.AppendRecord({{"ID", tv::Variant(qint64(1))},
                       {"ToAddr", tv::Variant(QStringLiteral("ugyelet@example.com"))},
                       {"Subject", tv::Variant(QStringLiteral("Napi jelentés"))},
                       {"Uzenet", tv::Variant(QStringLiteral("Kazánház rendben ő ű"))},
                       {"MonitorID", tv::Variant(qint64(3))}});
    int unsent = 0;
    bool newEmail = false;
    tv::TMailQueue mail(&unsent, &newEmail);
    mail.Definitions = [&]() -> tv::TDataSet * { return &defs; };
    mail.Data = [&] { return &data; };
    // The lambda ignores the id, so MonitorID 3 in the definition only has to be set for the file
    // to be attached.
    mail.MonitorFile = [&](int, QString &) { return attachment; };
    mail.MonitorFolders = [&] { return QStringList{home.path + "/Monitor"}; };
    mail.SenderPath = QStringLiteral(KORVENDEL_EXE);
    mail.MakeEmail({});
    mail.SendEmail();
    EXPECT_EQ(unsent, 1);
    // The sender is another process, so its result can only be polled: {1} means one row, marked
    // processed.
    ASSERT_TRUE(WaitFor([&] { return home.Processed() == QList<int>{1}; }, 60000)) << home.MailLog().toStdString();
    const QList<QJsonObject> msgs = peer.Messages();
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0]["body"].toString().startsWith("Kazánház rendben ő ű"));
    const QJsonArray att = msgs[0]["attachments"].toArray();
    ASSERT_EQ(att.size(), 1);
    EXPECT_EQ(att[0].toObject()["filename"].toString(), "hőfok.csv");
    // The detached sender ends by itself once its queue is empty.
    WaitFor([&] { return QDir(home.path + "/run").entryList({"*.lock"}, QDir::Files).isEmpty(); }, 15000);
    // With nothing left to send, this call recounts to 0 and clears newEmail.
    mail.SendEmail();
    EXPECT_EQ(unsent, 0);
    EXPECT_FALSE(newEmail);

    // A row whose Processed is null is unsent for both programs: it starts
    // the sender and goes out; another such row is removed as unsent.
    auto queueNull = [&](const QString &subject) {
        // Plain SQL bypasses MakeEmail, which stores 0 in Processed, and so gives a real NULL.
        data.Execute("insert into SentEmail (ToAddr, Subject, Uzenet, SentFiles, SendTime, Processed) "
                     "values (?, ?, ?, '', '2026-12-17 10:00:00', NULL)",
                     {"ugyelet@example.com", subject, "null sor"});
    };
    queueNull("Null");
    mail.SendEmail();
    EXPECT_EQ(unsent, 1);
    ASSERT_TRUE(WaitFor([&] { return home.Processed() == QList<int>{1, 1}; }, 60000)) << home.MailLog().toStdString();
    EXPECT_EQ(peer.Messages().size(), 2);
    WaitFor([&] { return QDir(home.path + "/run").entryList({"*.lock"}, QDir::Files).isEmpty(); }, 15000);
    // No SendEmail follows, so this row is still unsent when DeleteUnsent runs and the two sent
    // rows remain.
    queueNull("Törlendő");
    mail.DeleteUnsent();
    EXPECT_EQ(home.Processed(), (QList<int>{1, 1}));
    tv::SetProgramDir(QString());
}
