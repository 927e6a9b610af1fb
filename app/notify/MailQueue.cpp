/*
 * Turns one mail definition into a SentEmail row and starts a separate program when unsent rows
 * exist. MakeEmail copies the definition into a job, and Run takes the jobs one at a time through
 * Advance, which gathers the attachments. A picture is made from the event loop, so Run stops
 * there and PictureDone starts it again; waiting_ and shotToken_ tie an answer to its request.
 * Finish and Store write the row, and rows the database refuses stay in pending_ until a later
 * FlushPending. Close must come last, as it ends the jobs without more pictures and logs what
 * could not be stored.
 */
#include "app/notify/MailQueue.h"
#include "app/notify/NotifyText.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/SentEmailQueue.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace tv {

namespace {
QString Stamp(TDateTime now) { return DateTimeToQ(now).toString(QStringLiteral("yyyyMMdd_HHmmss")); }

// The text goes into the mail as well as to ErrorInfo: a missing attachment does not stop the
// mail, and its reader learns what is absent.
void Fail(QString &extra, const QString &text)
{
    ErrorInfo(text);
    extra += QStringLiteral("\r\n") + text;
}
} // namespace

// Both pointers belong to the caller and are written for as long as the queue lives.
TMailQueue::TMailQueue(int *unSentMails, bool *newEmail, QObject *parent)
    : QObject(parent), unSent_(unSentMails), newEmail_(newEmail)
{
    shotTimer_.setSingleShot(true);
    connect(&shotTimer_, &QTimer::timeout, this, [this] {
        PictureDone(shotToken_, false, QStringLiteral("A kép nem készült el időben."));
    });
    // This timer repeats; FlushPending stops it when nothing is left, and Close at the end.
    connect(&retryTimer_, &QTimer::timeout, this, [this] { FlushPending(); });
}

bool TMailQueue::AttachmentAllowed(const QString &path) const
{
    return AttachmentFileAllowed(path, AttachmentFolders(MonitorFolders()));
}

void TMailQueue::MakeEmail(QString ExtraMsg)
{
    try {
        TDataSet *def = Definitions ? Definitions() : nullptr;
        if (!def || !def->Active() || def->IsEmpty())
            return;
        // A null ID becomes 0, which Advance reads as no attachment of that kind.
        auto intField = [&](const char *name) {
            TField *f = def->FieldByName(QString::fromLatin1(name));
            return f->IsNull() ? 0 : int(f->AsInteger());
        };
        // The definition is read now: the pictures come later, when the
        // table may stand elsewhere.
        TJob job;
        job.mapId = intField("MapID");
        job.grafikonId = intField("GrafikonID");
        job.urlapId = intField("UrlapID");
        job.monitorId = intField("MonitorID");
        const TDateTime now = TClock::Now();
        job.row.ToAddr = def->FieldByName(QStringLiteral("ToAddr"))->AsString();
        // The template is expanded here, once; the extra text (an alarm text
        // expanded by the alarm pass, step failures) is never expanded again.
        job.row.Uzenet = ExpandText(def->FieldByName(QStringLiteral("Uzenet"))->AsString());
        job.extra = ExtraMsg;
        // The limit applies to the joined text and cuts from its end, so an overlong subject loses
        // its time first.
        job.row.Subject = (def->FieldByName(QStringLiteral("Subject"))->AsString() + QLatin1Char(' ') +
                           DbNameLabel() + QLatin1Char(' ') +
                           DateTimeToQ(now).toString(QStringLiteral("yyyy.MM.dd HH:mm")))
                              .left(SubjectLimit);
        job.row.SendTime = now;
        jobs_ << job;
        *newEmail_ = true;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Email készítéskor hiba: ") + ExceptionText(e));
        return;
    }
    Run();
}

void TMailQueue::Run()
{
    // A job added while the loop runs or a picture is awaited just stays in jobs_; the running
    // loop, or the Run called by PictureDone, gets to it.
    if (running_ || waiting_)
        return;
    running_ = true;
    while (!jobs_.isEmpty()) {
        bool done = true;
        try {
            done = Advance(jobs_.first());
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("Email készítéskor hiba: ") + ExceptionText(e));
            // The failed job is dropped whole. With waiting_ left true, the jobs behind it would
            // never start.
            waiting_ = false;
            shotTimer_.stop();
            jobs_.removeFirst();
            continue;
        }
        // The unfinished job stays at the head, where ShowAndSave and PictureDone look for it.
        if (!done)
            break;
        TJob job = jobs_.takeFirst();
        Finish(job);
    }
    running_ = false;
}

// Resumable: returns false while a picture is awaited and true when all four steps are over.
bool TMailQueue::Advance(TJob &job)
{
    while (job.step < 4) {
        // The step is counted before its work, so a resumed job goes on with the next one. With a
        // map but no chart, the first call leaves step at 1 and returns false; the second passes 1
        // and does 2 and 3.
        const int step = job.step++;
        if (step == 0 && job.mapId) {
            Picture(false);
        } else if (step == 1 && job.grafikonId) {
            Picture(true);
        } else if (step == 2) {
            // Both pictures are over by now, failed ones included, so the pages the user had can
            // be put back.
            if (job.pagesKept && ShowPages)
                ShowPages(job.pages);
            if (job.urlapId) {
                QString err;
                const QString folder = ProgramDir() + QStringLiteral("Urlapok");
                QDir().mkpath(folder);
                const QStringList written = ExportForm ? ExportForm(job.urlapId, folder, err) : QStringList();
                if (written.isEmpty())
                    ErrorInfo(QStringLiteral("Hiba az űrlap mentésekor. ") +
                              (err.isEmpty() ? QStringLiteral("Az űrlap export nem érhető el.") : err));
                job.files << written;
            }
        } else if (step == 3 && job.monitorId) {
            QString err;
            const QString file = MonitorFile ? MonitorFile(job.monitorId, err) : QString();
            if (file.isEmpty())
                Fail(job.extra, QStringLiteral("Email készítés monitor fájl hiba: ") +
                                    (err.isEmpty() ? QStringLiteral("A monitor fájl nem érhető el.") : err));
            else
                job.files << file;
        }
        if (waiting_)
            return false;
    }
    return true;
}

void TMailQueue::Picture(bool chart)
{
    // The page is shown from the event loop too: a caller that puts its own
    // page back after asking for the mail (the minute job does) comes first.
    waiting_ = true;
    // A late answer to an earlier picture carries a smaller number and is ignored.
    const quint64 token = ++shotToken_;
    // The limit runs from the request, so it covers showing the page as well as saving it.
    shotTimer_.start(ScreenshotTimeoutMs);
    QTimer::singleShot(0, this, [this, token, chart] { ShowAndSave(token, chart); });
}

void TMailQueue::ShowAndSave(quint64 token, bool chart)
{
    // Close or the time-out may have ended this request before the event loop got here.
    if (!waiting_ || token != shotToken_ || jobs_.isEmpty())
        return;
    TJob &job = jobs_.first();
    // Kept once per job, before its first picture; otherwise the chart would save the map page as
    // the one to restore.
    if (ShownPages && !job.pagesKept) {
        job.pages = ShownPages();
        job.pagesKept = true;
    }
    QString caption, err;
    // An unset callback counts as not shown and leaves err empty, which gives the general message
    // below.
    const bool shown = chart ? ShowChart && ShowChart(job.grafikonId, caption, err)
                             : ShowMap && ShowMap(job.mapId, caption, err);
    if (!shown) {
        shotFail_ = chart ? QStringLiteral("Hiba grafikon kép mentéskor. GrafikonT.Locate: ")
                          : QStringLiteral("Hiba térkép oldal mentéskor. ");
        PictureDone(token, false, err.isEmpty() ? QStringLiteral("Nincs ablak.") : err);
        return;
    }
    shotFail_ = chart ? QStringLiteral("Hiba grafikon kép mentéskor. ScreenShotActiveWindow: ")
                      : QStringLiteral("Hiba térkép oldal mentéskor. ");
    if (!SaveScreenshot) {
        PictureDone(token, false, QStringLiteral("Nincs ablak."));
        return;
    }
    const QString shots = ProgramDir() + QStringLiteral("ScreenShots");
    QDir().mkpath(shots);
    // The stamp is the job's own time, so the map and the chart of one mail carry the same one.
    shotFile_ = shots + (chart ? QStringLiteral("/Grafikon_") : QStringLiteral("/Map_")) + SafeFileNamePart(caption) +
                QLatin1Char('_') + Stamp(job.row.SendTime) + QStringLiteral(".jpg");
    QPointer<TMailQueue> self(this);
    // The answer may come before this call returns, and PictureDone can then finish and remove the
    // job. Nothing after the call may use it. If the queue is gone by then, self is null and the
    // answer is dropped.
    SaveScreenshot(shotFile_, [self, token](bool ok, const QString &error) {
        if (self)
            self->PictureDone(token, ok, error);
    });
}

// Success, failure and time-out all end here. The first to arrive clears waiting_, so a second one
// with the same token does nothing.
void TMailQueue::PictureDone(quint64 token, bool ok, const QString &error)
{
    if (!waiting_ || token != shotToken_ || jobs_.isEmpty())
        return;
    // Must be cleared before Run, which returns at once while it is set.
    waiting_ = false;
    shotTimer_.stop();
    TJob &job = jobs_.first();
    if (ok)
        job.files << shotFile_;
    else
        Fail(job.extra, shotFail_ + error);
    // Called from the event loop: the rest of the mail is finished now.
    Run();
}

void TMailQueue::Finish(TJob &job)
{
    TMailRow row = job.row;
    row.Uzenet += QStringLiteral("\r\n") + job.extra;
    // Each path is checked, the program's own pictures too; a refused one is logged and the mail
    // goes on without it. SentFiles holds absolute paths, each closed by a line break, the last
    // one included.
    for (const QString &f : job.files) {
        if (AttachmentAllowed(f))
            row.SentFiles += QFileInfo(f).absoluteFilePath() + QStringLiteral("\r\n");
        else
            WriteLog(QStringLiteral("A melléklet a program mappáin kívül van, nem csatoljuk: ") + f);
    }
    Store(row);
}

void TMailQueue::Store(const TMailRow &row)
{
    // Older rows get their chance before this one.
    FlushPending();
    QString err, sql;
    if (!Insert(row, &err, &sql)) {
        Unstored(row);
        ErrorInfo(QStringLiteral("Email készítés SentEmailT post hiba: ") + err + QStringLiteral("\r\n\r\n") + sql);
    }
    *newEmail_ = true;
}

namespace {
void LogUnstored(const TMailRow &row)
{
    WriteLog(QStringLiteral("Az email nem került az adatbázisba. Címzett: ") + row.ToAddr +
             QStringLiteral(" Tárgy: ") + row.Subject);
}
} // namespace

void TMailQueue::Unstored(const TMailRow &row)
{
    pending_ << row;
    // Over the limit the oldest rows are given up, with only address and subject left in the log.
    while (pending_.size() > PendingLimit)
        LogUnstored(pending_.takeFirst());
    // A running timer is not restarted, so a series of failures cannot keep putting the retry off.
    if (!retryTimer_.isActive())
        retryTimer_.start(RetryIntervalMs);
}

void TMailQueue::Close()
{
    // A picture that has not come by now never will.
    waiting_ = false;
    shotTimer_.stop();
    // Makes a ShowAndSave still queued, or a screenshot answered later, count as outdated.
    ++shotToken_;
    while (!jobs_.isEmpty()) {
        TJob job = jobs_.takeFirst();
        // The remaining steps are skipped: the mail is stored with the files gathered so far.
        Finish(job);
    }
    FlushPending();
    for (const TMailRow &row : std::as_const(pending_))
        LogUnstored(row);
    pending_.clear();
    // Stopped last, because Finish can start it again through Store and Unstored.
    retryTimer_.stop();
}

// Reports a database error through the result and error instead of throwing, so that callers can
// keep the row.
bool TMailQueue::Insert(const TMailRow &row, QString *error, QString *sql)
{
    TConnection *c = Data ? Data() : nullptr;
    const QString text = QStringLiteral(
        "INSERT INTO SentEmail (ToAddr, Uzenet, Subject, SendTime, Processed, SentFiles) VALUES (?, ?, ?, ?, ?, ?)");
    // Filled before the connection is checked, so Store can show the statement in either case.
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
        // Rolls back only a transaction that did begin. An error of the rollback itself is
        // swallowed, so the first error is the one reported.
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

// Stores in order and stops at the first failure, removing a row only after its commit. If the
// second of three fails, the first is in the table, two stay and the timer goes on.
void TMailQueue::FlushPending()
{
    while (!pending_.isEmpty()) {
        QString err;
        if (!Insert(pending_.first(), &err, nullptr))
            return;
        pending_.removeFirst();
        *newEmail_ = true;
    }
    retryTimer_.stop();
}

// False means the count is not known; the caller's number then keeps its former value.
bool TMailQueue::CountUnsent()
{
    FlushPending();
    TConnection *c = Data ? Data() : nullptr;
    if (!c)
        return false;
    Variant n;
    try {
        n = c->ScalarValue(QStringLiteral("SELECT COUNT(*) FROM SentEmail WHERE ") + UnsentEmailCondition(),
                           {UnsentEmailValue()});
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

void TMailQueue::QueryUnsentMails() { CountUnsent(); }

void TMailQueue::SendEmail()
{
    if (!CountUnsent() || *unSent_ <= 0) {
        // Rows and jobs still in memory are not in the table's count, so the flag stays set for
        // them.
        if (pending_.isEmpty() && jobs_.isEmpty())
            *newEmail_ = false;
        return;
    }
    const QString exe = SenderPath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/korvendel")
                                             : SenderPath;
    // Success means only that the program started; it runs on its own and its result is not seen
    // here.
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
    // Drops the seconds and adds a minute: 10:15:42 gives 10:16:00, and 23:59:30 gives 00:00:00.
    const QDateTime next = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute())).addSecs(60);
    return QStringLiteral("Az email ") + next.toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral("-kor lesz újraküldve.\r\n") + QStringLiteral("Percenként egy emailt küldünk.");
}

// Uses the same condition as CountUnsent, so it removes the rows counted there. A database error
// goes on to the caller.
void TMailQueue::DeleteUnsent()
{
    if (TConnection *c = Data ? Data() : nullptr)
        c->Execute(QStringLiteral("DELETE FROM SentEmail WHERE ") + UnsentEmailCondition(), {UnsentEmailValue()});
}

} // namespace tv
