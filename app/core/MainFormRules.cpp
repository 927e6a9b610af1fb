// What the data module's table rules call on the main window.
#include "app/core/MainForm.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "maps/runtime/MapControls.h"

namespace tv {

// Replaces everything from the first carriage return on and keeps the text before it. Info
// "Pump\rold" with varInfo "\rnew" becomes "Pump\rnew", so varInfo must bring its own separator.
// True means at least one live control shows the variable.
bool TMainForm::SetVarControlsInfo(int varId, const QString &varInfo)
{
    bool any = false;
    MapControls.ForEachLive([&](TMapControl &c) {
        if (c.VarID != varId)
            return;
        const qsizetype cr = c.Info.indexOf(QLatin1Char('\r'));
        c.Info = (cr < 0 ? c.Info : c.Info.left(cr)) + varInfo;
        any = true;
    });
    return any;
}

void TMainForm::SetControlInfo(int controlId, const QString &info)
{
    if (TMapControl *c = MapControls.FindID(controlId))
        c->Info = info;
}

void TMainForm::RenameMapTab(const QString &oldCaption, const QString &newCaption, TColor color)
{
    emit mapTabRenamed(oldCaption, newCaption, color);
}

void TMainForm::PostGrafikonRendezes()
{
    QMetaObject::invokeMethod(this, &TMainForm::WMGrafikonRendezes, Qt::QueuedConnection);
}

void TMainForm::WMGrafikonRendezes()
{
    // Checked when the queued call runs, since the state may have changed after posting.
    if (Dm)
        Dm->GrafikonRendezes();
}

// Copies captions from the schemas to their controls, then colour schemas if the current one
// changed. The argument is compared with ColorSchemaID, despite its name.
void TMainForm::ChangeCaptionSchema(const QString &captionSchemaOldText)
{
    if (!Dm)
        return;
    try {
        TConnection *c = Dm->Connection;
        // The IN condition spares controls whose schema row does not exist; without it their
        // caption would become NULL.
        c->Execute(QStringLiteral(
            "UPDATE Controls SET Caption = (SELECT CaptionSchema.Caption FROM CaptionSchema "
            "WHERE CaptionSchema.ID = Controls.CaptionSchemaID) "
            "WHERE CaptionSchemaID IN (SELECT ID FROM CaptionSchema)"));
        TDataSet *cs = Dm->CaptionSchemaT;
        // With no current row this is empty, so any non-empty old text still triggers the colour
        // update.
        const QString now = cs->Active() && !cs->IsEmpty() ? cs->FieldByName(QStringLiteral("ColorSchemaID"))->AsString()
                                                           : QString();
        if (captionSchemaOldText != now)
            c->Execute(QStringLiteral(
                "UPDATE Controls SET ColorSchema = (SELECT CaptionSchema.ColorSchemaID FROM CaptionSchema "
                "WHERE CaptionSchema.ID = Controls.CaptionSchemaID) "
                "WHERE CaptionSchemaID IN (SELECT ID FROM CaptionSchema WHERE ColorSchemaID IS NOT NULL "
                "AND ColorSchemaID <> 0)"));   // a schema without one leaves its controls' own
        // The updates went straight to the database, so the open dataset must be read again to
        // show them.
        if (Dm->ControlsT->Active())
            Dm->ControlsT->Requery();
    } catch (const std::exception &e) {
        WErrorInfo(ExceptionText(e));
    }
}

// Hand-over points of later subsystems.

} // namespace tv
