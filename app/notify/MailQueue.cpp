#include "app/notify/MailQueue.h"
#include "app/notify/NotifyText.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tv {

namespace {
QString Stamp(TDateTime now) { return DateTimeToQ(now).toString(QStringLiteral("yyyyMMdd_HHmmss")); }

bool Inside(const QString &canonical, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    return canonical == root || canonical.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}
} // namespace

TMailQueue::TMailQueue(int *unSentMails, bool *newEmail, QObject *parent)
    : QObject(parent), unSent_(unSentMails), newEmail_(newEmail)
{
}

bool TMailQueue::AttachmentAllowed(const QString &path) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    if (Inside(canonical, ProgramDir()))
        return true;
    for (const QString &folder : MonitorFolders())
        if (!folder.trimmed().isEmpty() && Inside(canonical, NormalizeStoredPath(folder)))
            return true;
    return false;
}

void TMailQueue::MakeEmail(QString ExtraMsg)
{
    QStringList files;
    try {
        TDataSet *def = Definitions ? Definitions() : nullptr;
        if (!def || !def->Active() || def->IsEmpty())
            return;
        const Variant id = def->FieldByName(QStringLiteral("ID"))->Value();
        auto reposition = [&] {
            if (def->FieldByName(QStringLiteral("ID"))->Value() != id)
                def->Locate(QStringLiteral("ID"), id);
        };
        auto intField = [&](const char *name) {
            TField *f = def->FieldByName(QString::fromLatin1(name));
            return f->IsNull() ? 0 : int(f->AsInteger());
        };
        auto fail = [&](const QString &text, bool inMail) {
            ErrorInfo(text);
            if (inMail)
                ExtraMsg += QStringLiteral("\r\n") + text;
        };
        const TDateTime now = TClock::Now();
        const QString shots = ProgramDir() + QStringLiteral("ScreenShots");

        if (const int mapId = intField("MapID")) {
            QString caption, err;
            const QString prefix = QStringLiteral("Hiba térkép oldal mentéskor. ");
            if (!ShowMap || !ShowMap(mapId, caption, err)) {
                fail(prefix + (err.isEmpty() ? QStringLiteral("Nincs ablak.") : err), true);
            } else {
                QDir().mkpath(shots);
                const QString file = shots + QStringLiteral("/Map_") + SafeFileNamePart(caption) + QLatin1Char('_') +
                                     Stamp(now) + QStringLiteral(".jpg");
                if (SaveScreenshot && SaveScreenshot(file, err))
                    files << file;
                else
                    fail(prefix + err, true);
            }
            reposition();
        }
        if (const int grafId = intField("GrafikonID")) {
            QString caption, err;
            if (!ShowChart || !ShowChart(grafId, caption, err)) {
                fail(QStringLiteral("Hiba grafikon kép mentéskor. GrafikonT.Locate: ") +
                         (err.isEmpty() ? QStringLiteral("Nincs ablak.") : err),
                     true);
            } else {
                QDir().mkpath(shots);
                const QString file = shots + QStringLiteral("/Grafikon_") + SafeFileNamePart(caption) +
                                     QLatin1Char('_') + Stamp(now) + QStringLiteral(".jpg");
                if (SaveScreenshot && SaveScreenshot(file, err))
                    files << file;
                else
                    fail(QStringLiteral("Hiba grafikon kép mentéskor. ScreenShotActiveWindow: ") + err, true);
            }
            reposition();
        }
        if (const int urlapId = intField("UrlapID")) {
            QString err;
            const QString folder = ProgramDir() + QStringLiteral("Urlapok");
            QDir().mkpath(folder);
            const QStringList written = ExportForm ? ExportForm(urlapId, folder, err) : QStringList();
            if (written.isEmpty())
                ErrorInfo(QStringLiteral("Hiba az űrlap mentésekor. ") +
                          (err.isEmpty() ? QStringLiteral("Az űrlap export nem érhető el.") : err));
            files << written;
            reposition();
        }
        if (const int monitorId = intField("MonitorID")) {
            QString err;
            const QString file = MonitorFile ? MonitorFile(monitorId, err) : QString();
            if (file.isEmpty())
                fail(QStringLiteral("Email készítés monitor fájl hiba: ") +
                         (err.isEmpty() ? QStringLiteral("A monitor fájl nem érhető el.") : err),
                     true);
            else
                files << file;
            reposition();
        }

        TMailRow row;
        row.ToAddr = def->FieldByName(QStringLiteral("ToAddr"))->AsString();
        row.Uzenet = ExpandText(def->FieldByName(QStringLiteral("Uzenet"))->AsString() + QStringLiteral("\r\n") +
                                ExtraMsg);
        row.Subject = (def->FieldByName(QStringLiteral("Subject"))->AsString() + QLatin1Char(' ') + DbNameLabel() +
                       QLatin1Char(' ') + DateTimeToQ(now).toString(QStringLiteral("yyyy.MM.dd HH:mm")))
                          .left(SubjectLimit);
        row.SendTime = now;
        for (const QString &f : files) {
            if (AttachmentAllowed(f))
                row.SentFiles += QFileInfo(f).absoluteFilePath() + QStringLiteral("\r\n");
            else
                WriteLog(QStringLiteral("A melléklet a program mappáin kívül van, nem csatoljuk: ") + f);
        }
        FlushPending();
        QString err, sql;
        if (!Insert(row, &err, &sql)) {
            pending_ << row;
            ErrorInfo(QStringLiteral("Email készítés SentEmailT post hiba: ") + err + QStringLiteral("\r\n\r\n") + sql);
        }
        *newEmail_ = true;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Email készítéskor hiba: ") + ExceptionText(e));
    }
}

bool TMailQueue::Insert(const TMailRow &row, QString *error, QString *sql)
{
    TConnection *c = Data ? Data() : nullptr;
    const QString text = QStringLiteral(
        "INSERT INTO SentEmail (ToAddr, Uzenet, Subject, SendTime, Processed, SentFiles) VALUES (?, ?, ?, ?, ?, ?)");
    if (sql)
        *sql = text;
    if (!c) {
        if (error)
            *error = QStringLiteral("Nincs adatbázis kapcsolat.");
        return false;
    }
    const QVariant when = c->Dialect().isSqlServer() ? QVariant(DateTimeToQ(row.SendTime))
                                                     : Variant::fromDateTime(row.SendTime).toQVariant();
    bool inTrans = false;
    try {
        c->BeginTrans();
        inTrans = true;
        c->Execute(text, {row.ToAddr, row.Uzenet, row.Subject, when, 0, row.SentFiles});
        c->CommitTrans();
        return true;
    } catch (const std::exception &e) {
        if (inTrans) {
            try {
                c->RollbackTrans();
            } catch (...) {
            }
        }
        if (error)
            *error = ExceptionText(e);
        return false;
    }
}

void TMailQueue::FlushPending()
{
    while (!pending_.isEmpty()) {
        QString err;
        if (!Insert(pending_.first(), &err, nullptr))
            return;
        pending_.removeFirst();
        *newEmail_ = true;
    }
}

bool TMailQueue::CountUnsent(bool orNull)
{
    FlushPending();
    TConnection *c = Data ? Data() : nullptr;
    if (!c)
        return false;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM SentEmail WHERE Processed=0");
    if (orNull && c->Dialect().isSqlServer())
        sql += QStringLiteral(" OR Processed IS NULL");
    Variant n;
    try {
        n = c->ScalarValue(sql);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Error On SendMail Q.Open> ") + ExceptionText(e));
        return false;
    }
    try {
        *unSent_ = int(n.toInt());
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral(" Error On unSentMail Calculation > ") + ExceptionText(e));
        return false;
    }
    return true;
}

void TMailQueue::QueryUnsentMails() { CountUnsent(false); }

void TMailQueue::SendEmail()
{
    if (!CountUnsent(true) || *unSent_ <= 0) {
        if (pending_.isEmpty())
            *newEmail_ = false;
        return;
    }
    const QString exe = SenderPath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/korvendel")
                                             : SenderPath;
    if (!QFileInfo(exe).isExecutable() || !QProcess::startDetached(exe, {}, ProgramDir()))
        ErrorInfo(QStringLiteral("A levélküldő program nem indítható: ") + exe);
}

QString TMailQueue::Resend(qint64 id)
{
    TConnection *c = Data ? Data() : nullptr;
    if (c)
        c->Execute(QStringLiteral("UPDATE SentEmail SET Processed=0 WHERE ID=?"), {id});
    *newEmail_ = true;
    return ResendMessage(TClock::Now());
}

QString TMailQueue::ResendMessage(TDateTime now)
{
    const QDateTime t = DateTimeToQ(now);
    const QDateTime next = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute())).addSecs(60);
    return QStringLiteral("Az email ") + next.toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral("-kor lesz újraküldve.\r\n") + QStringLiteral("Percenként egy emailt küldünk.");
}

void TMailQueue::DeleteUnsent()
{
    if (TConnection *c = Data ? Data() : nullptr)
        c->Execute(QStringLiteral("DELETE FROM SentEmail WHERE Processed=0"));
}

} // namespace tv
