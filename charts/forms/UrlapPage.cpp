/*
 * Handles the form page: editing, reordering and deleting form definitions and their items,
 * opening the template designer and showing a definition's window. The handlers work on the
 * current rows of Dm->UrLapT and Dm->UrLapListT, so the cursor position is their input. Deleting
 * an item also drops its columns from the record and filter tables. The designer path first builds
 * pageReports, the one form object owned here, because the designer takes its datasets from it.
 */
#include "charts/forms/UrlapPage.h"
#include "charts/forms/UrlapForm.h"
#include "charts/runtime/FormWindows.h"
#include "app/core/MainForm.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/RowSwap.h"
#include "database/TorzsEdit.h"
#include "database/UserEvents.h"

#include <QDir>
#include <memory>

namespace tv::UrlapPage {

namespace {

std::unique_ptr<TUrlapForm> pageReports;

void enterDesign()
{
    if (MainForm)
        MainForm->WMEnterDesign();
}

// Writes `id` only when it returns true; a null, closed or empty dataset leaves the caller's value
// alone.
bool current(TDataSet *ds, int &id)
{
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    id = int(ds->FieldByName(QStringLiteral("ID"))->AsInteger());
    return true;
}

// Trades the FIndex of the current item with its neighbour's: with rows 7, 8, 9 and the cursor on
// 8, `up` swaps 8 with 7.
void moveItem(bool up)
{
    TDataSet *list = Dm ? Dm->UrLapListT : nullptr;
    int id = 0;
    if (!current(list, id))
        return;
    const int at = list->RecNo();
    up ? list->Prior() : list->Next();
    const int other = int(list->FieldByName(QStringLiteral("ID"))->AsInteger());
    // At either end of the list the step reaches no other row, so there is nothing to swap.
    if (other == id || list->RecNo() == at) {
        list->Locate(QStringLiteral("ID"), Variant(id));
        return;
    }
    try {
        SwapRowValues(*Dm->Connection, TableHome::Design, QStringLiteral("UrlapList"), QStringLiteral("FIndex"), id,
                      other);
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }
    // Reached after a failed swap too: the step above left the cursor on the neighbour, and a swap
    // that worked changed the order in the table.
    list->Requery();
    list->Locate(QStringLiteral("ID"), Variant(id));
}

void designTemplate(int which)
{
    enterDesign();
    int id = 0;
    if (!current(Dm ? Dm->UrLapT : nullptr, id))
        return;
    // Must come before DesignReport: the designer's datasets come from PageReports(), which has to
    // hold this definition by then.
    BuildPageReports(id);
    QDir().mkpath(ReportsFolder());
    if (MainForm)
        MainForm->DesignReport(ReportTemplateName(id, which));
}

} // namespace

void UrlapNewBtnClick()
{
    enterDesign();
    TorzsNewRecord(Dm->UrLapT);
}

void UrlapModBtnClick()
{
    enterDesign();
    if (!Dm->UrLapT->IsEmpty())
        TorzsEditRecord(Dm->UrLapT);
}

void UrlapDelBtnClick()
{
    enterDesign();
    if (!Dm->UrLapT->IsEmpty())
        TorzsDeleteRecord(Dm->UrLapT);
}

void UrlapListNewBtnClick()
{
    enterDesign();
    // Tests the definitions, not the items: the first item of a definition is added to an empty
    // list.
    if (!Dm->UrLapT->IsEmpty())
        TorzsNewRecord(Dm->UrLapListT);
}

void UrlapListModBtnClick()
{
    enterDesign();
    if (!Dm->UrLapListT->IsEmpty())
        TorzsEditRecord(Dm->UrLapListT);
}

QStringList DropItemColumns(int urlapId, int itemId)
{
    QStringList run;
    if (!Dm || !Dm->ConnectData)
        return run;
    // Item 12 gives UrlapList12, tried in the filter table also as UrlapList12_Start_ and
    // UrlapList12_EnD_, since a filter can be one value or a range.
    const QString column = QStringLiteral("UrlapList") + QString::number(itemId);
    const QString record = UrlapTableName(urlapId), filter = UrlapFilterTableName(urlapId);
    const QStringList statements = {
        QStringLiteral("ALTER TABLE ") + record + QStringLiteral(" DROP COLUMN ") + column,
        QStringLiteral("ALTER TABLE ") + filter + QStringLiteral(" DROP COLUMN ") + column,
        QStringLiteral("ALTER TABLE ") + filter + QStringLiteral(" DROP COLUMN ") + column + QStringLiteral("_Start_"),
        QStringLiteral("ALTER TABLE ") + filter + QStringLiteral(" DROP COLUMN ") + column + QStringLiteral("_EnD_"),
    };
    for (const QString &sql : statements) {
        // One try per statement, so a column that is missing does not keep the later ones from
        // being dropped.
        try {
            Dm->ConnectData->Execute(sql);
            run << sql;
        } catch (const std::exception &) {
            // A column that is not there (or a table that is not) is no loss.
        }
    }
    return run;
}

void UrlapListDelBtnClick()
{
    enterDesign();
    int urlapId = 0, itemId = 0;
    if (!current(Dm->UrLapT, urlapId) || !current(Dm->UrLapListT, itemId))
        return;
    // Read before the delete, while the row is still current; the log entry below needs both
    // texts.
    const QString name = Dm->UrLapT->FieldByName(QStringLiteral("UrlapName"))->AsString();
    const QString header = Dm->UrLapListT->FieldByName(QStringLiteral("Header"))->AsString();
    UserPrompt().ShowMessage(
        QStringLiteral("Az elem törlésével, az űrlap táblázatban eddig rögzített oszlop adatok is törlődnek."),
        TUserPrompt::Kind::Warning);
    // On false the columns stay, so an item that was not deleted keeps its recorded data.
    if (!TorzsDeleteRecord(Dm->UrLapListT))
        return;
    DropItemColumns(urlapId, itemId);
    LogUserEvent(QStringLiteral("Űrlap elem törlés: ") + name + QStringLiteral(", ") + header);
}

void ToolButton11Click() { moveItem(true); }
void ToolButton12Click() { moveItem(false); }
void PrintUrlap1BtnClick() { designTemplate(1); }
void PrintUrlap2BtnClick() { designTemplate(2); }

void ToolButton3Click()
{
    int id = 0;
    if (MainForm && MainForm->FormWindows && current(Dm->UrLapT, id))
        MainForm->FormWindows->ShowUrlap(id);
}

TUrlapForm *PageReports() { return pageReports.get(); }

TUrlapForm *BuildPageReports(int urlapId)
{
    // The old form is closed before the assignment below destroys it, which also ends the life of
    // pointers handed out earlier.
    if (pageReports)
        pageReports->FormClose();
    pageReports = std::make_unique<TUrlapForm>();
    // Set before FormActivate, which has no other way to learn which definition to open.
    pageReports->UrlapID = urlapId;
    pageReports->FormActivate();
    return pageReports.get();
}

void ReleasePageReports()
{
    if (pageReports)
        pageReports->FormClose();
    pageReports.reset();
}

} // namespace tv::UrlapPage
