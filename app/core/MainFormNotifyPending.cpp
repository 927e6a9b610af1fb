// Steps of the e-mail composition that other subsystems provide. Until they
// exist the step fails with its own text and the mail goes without it.
#include "app/core/MainForm.h"
#include "app/core/ReportFiles.h"
#include "charts/runtime/FormWindows.h"
#include "common/SoundHooks.h"

namespace tv {

// The form's report or grid export (files under `base`).
QStringList TMainForm::MailFormExport(int urlapId, const QString &base, QString &error)
{
    if (FormWindows)
        return FormWindows->ExportUrlap(urlapId, base, error);
    error = QStringLiteral("Az űrlap export nem érhető el.");
    return {};
}

// The data monitor's file.
QString TMainForm::MailMonitorFile(int monitorId, QString &error) { return SaveMonitorCSV(monitorId, error); }

QString TMainForm::SaveMonitorCSV(int monitorId, QString &error)
{
    if (ReportFiles)
        return ReportFiles->SaveMonitorCSV(monitorId, error);
    error = QStringLiteral("A monitor fájl nem érhető el.");
    return {};
}

// Braced expressions replaced by their values (the alarm text expansion).
QString TMainForm::MailExpandText(const QString &text) { return ExpandAlarmText(text); }

// The one-shot channel of the program's sound player: never touches the
// alarm repetition.
void TMainForm::PlaySoundFile(const QString &file)
{
    SoundPlayer().StopOnce();
    SoundPlayer().PlayOnce(file);
}

} // namespace tv
