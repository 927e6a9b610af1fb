/*
 * Handles the buttons of the monitor page and supplies the file export behind them. The editing
 * handlers first call PostEnterDesign on the main form, then work on the monitor or line dataset
 * of the data module. Errors they catch end up in the main form's error line.
 */
#include "charts/reports/DataMonitorPage.h"

#include "app/core/MainForm.h"
#include "app/cycle/Platform.h"
#include "charts/reports/MonitorExport.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"
#include "settings/runtime/VarFindOpener.h"

namespace tv {

void TDataMonitorPage::NewMonitorBtnClick()
{
    mf_.PostEnterDesign();
    TorzsNewRecord(Dm->MonitorT);
}

void TDataMonitorPage::EditMonitorBtnClick()
{
    mf_.PostEnterDesign();
    TorzsEditRecord(Dm->MonitorT);
}

void TDataMonitorPage::DelMonitorBtnClick()
{
    mf_.PostEnterDesign();
    TorzsDeleteRecord(Dm->MonitorT);
}

void TDataMonitorPage::TestMonitorBtnClick()
{
    TDataSet *m = Dm->MonitorT;
    if (!m->Active() || m->IsEmpty())
        return;
    QString error;
    // An empty name means that no file was made and error says why. If only the opening fails, the
    // file exists, so that goes to the log instead.
    const QString file = mf_.SaveMonitorCSV(int(m->FieldByName(QStringLiteral("ID"))->AsInteger()), error);
    if (file.isEmpty())
        mf_.WErrorInfo(error);
    else
        if (!OpenDocument(file))
            WriteLog(QStringLiteral("Nem sikerült megnyitni: ") + file);
}

void TDataMonitorPage::UjMonitorLineBtnClick()
{
    mf_.PostEnterDesign();
    TDataSet *m = Dm->MonitorT;
    if (!m->Active() || m->IsEmpty())
        return;
    // The monitor the picker was opened for, whatever row is current at OK.
    const qint64 monitorId = m->FieldByName(QStringLiteral("ID"))->AsInteger();
    TVarFindOptions o;
    o.Mode = TVarFindMode::Monitor;
    o.MultiSelect = true;
    // The callback captures the main form and the ID but not the page, so it does not depend on
    // this object when the picker answers.
    TMainForm *mf = &mf_;
    OpenVarFind(o, [mf, monitorId](const TVarFindResult &r) {
        TDataSet *lines = Dm->MonitorLineT;
        // The first failing append ends the loop; the remaining picks are not tried.
        try {
            for (const TVarFindPick &p : r.Picks)
                lines->AppendRecord({{QStringLiteral("MonitorID"), Variant(monitorId)},
                                     {QStringLiteral("ValueID"), Variant(qint64(p.ID))}});
        } catch (const std::exception &e) {
            mf->WErrorInfo(ExceptionText(e));
        }
    });
}

void TDataMonitorPage::DelMonitorLineBtnClick(const QList<int> &lineIds)
{
    mf_.PostEnterDesign();
    TDataSet *lines = Dm->MonitorLineT;
    if (!lines->Active())
        return;
    try {
        for (int id : lineIds)
            if (lines->Locate(QStringLiteral("ID"), Variant(qint64(id))))
                lines->Delete();
    } catch (const std::exception &e) {
        mf_.WErrorInfo(ExceptionText(e));
    }
}

// The pointers are tested because all of them are dereferenced below. The clock is read once,
// giving the row limit and the file name the same moment.
QString TDataMonitorPage::SaveMonitorCSV(int monitorId, QString &error)
{
    if (!Dm || !Dm->Connection || !Dm->ConnectData || !mf_.Vars) {
        error = QStringLiteral("A monitor fájl nem érhető el.");
        return {};
    }
    return SaveMonitorFile(*Dm->Connection, *Dm->ConnectData, *mf_.Vars, monitorId, TClock::Now(), error);
}

} // namespace tv
