// Help topics, the user manual and the error line's click.
#include "app/core/MainForm.h"
#include "common/ErrorLine.h"
#include "common/HelpKeywords.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "settings/runtime/Download.h"
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QUrl>
#include <memory>
#include <utility>

namespace tv {

// Opens help topics and the user manual, and keeps the local manual in step with the one in the
// folder named in the ini file. DownloadHelpFile compares sizes first and fetches the manual only
// when the local file is missing or differs in length; OpenUserManual waits for that and then
// opens what is on disk. Callers that arrive during a check are collected in helpWaiters_ and
// called together when it ends. A failed transfer is reported but still ends the check, so the
// waiters can go on with an older local copy.
bool TMainForm::HH(int Command, const QString &Data, bool &CallHelp)
{
    CallHelp = false;
    if (Command == HelpCommandKeyword && !Data.isEmpty()) {
        const QString topic = HelpTopicFile(Data);
        if (QFileInfo(topic).isFile())
            OpenDocumentFile(topic);
        else
            WriteLog(QStringLiteral("Súgó téma nem található: ") + topic);
    }
    return true;
}

void TMainForm::HH(const QString &keywordOrName)
{
    const QString mapped = HelpKeyword(keywordOrName);
    bool callHelp = false;
    // A text without a mapping is used as the topic name itself, so callers may pass either a name
    // or a keyword.
    HH(HelpCommandKeyword, mapped.isEmpty() ? keywordOrName : mapped, callHelp);
}

QString TMainForm::HelpTopicFile(const QString &keyword)
{
    return ProgramDir() + QStringLiteral("Help/tarvolin/") + keyword +
           QStringLiteral(".html");
}

QString TMainForm::UserManualFile()
{
    return ProgramDir() + QStringLiteral("Help/Felhasználói leírás.pdf");
}

void TMainForm::OpenDocumentFile(const QString &fileName)
{
    // A hook that is not set and a document that fails to open end in the same log line.
    if (!OpenDocument || !OpenDocument(fileName))
        WriteLog(QStringLiteral("Nem sikerült megnyitni: ") + fileName);
}

void TMainForm::DownloadHelpFile(std::function<void()> done)
{
    // Queued before the busy test, so a request made during a running check is answered too.
    if (done)
        helpWaiters_ << std::move(done);
    if (helpBusy_)
        return;   // the running check calls every waiter when it ends
    const auto finish = [this] {
        // The flag is cleared and the list emptied before the first waiter runs, so a waiter may
        // start another download without changing the list being walked.
        helpBusy_ = false;
        const QList<std::function<void()>> waiters = std::exchange(helpWaiters_, {});
        for (const auto &w : waiters)
            w();
    };
    QDir().mkpath(ProgramDir() + QStringLiteral("Help"));
    QString folder = IniFile().ReadString(QStringLiteral("Help"), QStringLiteral("ManualFolder")).trimmed();
    // Without a folder there is nothing to compare with, so the waiters are called before this
    // method returns.
    if (folder.isEmpty()) {
        finish();
        return;
    }
    helpBusy_ = true;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString local = UserManualFile();
    // Only the file name is percent-encoded, because it contains a space and accented letters; the
    // folder is used as it was given.
    const QString address =
        folder + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(local).fileName()));
    const QUrl url(address);
    if (!helpNet_)
        helpNet_ = new QNetworkAccessManager(this);
    const auto failed = [this, address](const QString &message) {
        WErrorInfo(QStringLiteral("Get. A fájlt nem sikerült letölteni. ") + address + QStringLiteral("\r\r") +
                   message);
    };
    TDownloadLimits limits;
    limits.MaxBytes = HelpManualLimit;
    limits.TimeoutMs = HelpTransferTimeoutMs;

    // The manual is replaced only when it arrived whole.
    const auto get = [this, url, local, limits, failed, finish] {
        WErrorInfo(QStringLiteral("Help fájl letöltése..."));
        Download(*helpNet_, url, limits, this, [local, failed, finish](const TDownloadResult &r) {
            QString error = r.Error;
            // The file is written only after a successful download, and either failure reaches the
            // report through the same error text.
            if (!r.Ok || !WriteFileAtomic(local, r.Data, &error))
                failed(error);
            finish();
        });
    };

    // With no local copy there is no size to compare, so the head request is skipped.
    if (!QFileInfo::exists(local)) {
        get();
        return;
    }
    TDownloadLimits head = limits;
    head.Head = true;
    Download(*helpNet_, url, head, this, [this, local, failed, finish, get](const TDownloadResult &r) {
        if (!r.Ok) {
            failed(r.Error);
            finish();
            return;
        }
        const qint64 size = QFileInfo(local).size();
        // Equal lengths end the check; with 5000 bytes here and 5200 there, both sizes are logged
        // and the manual is fetched.
        if (r.ContentLength == size) {
            finish();
            return;
        }
        WErrorInfo(QStringLiteral("Help fájl size nem egyforma. ") + QString::number(size) + QStringLiteral("<>") +
                   QString::number(r.ContentLength));
        get();
    });
}

void TMainForm::OpenUserManual()
{
    DownloadHelpFile([this] {
        const QString manual = UserManualFile();
        if (QFileInfo(manual).isFile())
            OpenDocumentFile(manual);
        else
            WErrorInfo(QStringLiteral("A kezelési útmutató nem található: ") + manual);
    });
}

void TMainForm::ErrorPanelClick()
{
    if (ShowLogForm)
        ShowLogForm();
}

} // namespace tv

namespace tv {

// The help page is never shown: choosing it fetches and opens the manual.
void TMainForm::HelpTabSelected() { OpenUserManual(); }

} // namespace tv
