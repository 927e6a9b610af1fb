/*
 * Queries the table of one stack by key range and hands the open result to a form that can export
 * it to Excel. BitBtn5Click drives this: it has the filter record edited, builds the SQL, opens
 * the query and passes its ownership on to TStackForm. The other page buttons edit the stack and
 * stack field records through the shared record editor, after calling PostEnterDesign on the main
 * form.
 */
#include "charts/reports/StackViewer.h"

#include "app/core/MainForm.h"
#include "app/core/export/XlsxExport.h"
#include "app/logging/StackExport.h"
#include "charts/runtime/FormWindows.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/tables/ObjectTables.h"

namespace tv {

// Takes over the query together with the stack ID and the key texts, from which the export's file
// name is proposed.
TStackForm::TStackForm(std::unique_ptr<TSqlQuery> rows, int stackId, const QString &startKey, const QString &endKey)
    : rows_(std::move(rows)), stackId_(stackId), startKey_(startKey), endKey_(endKey)
{
}

TStackForm::~TStackForm() = default;

// Lent, not given away: the dataset is destroyed with the form.
TDataSet *TStackForm::Rows() const { return rows_.get(); }

// Returns false both when the user cancels and when the export fails; only the failure is also
// reported.
bool TStackForm::BitBtn1Click()
{
    QString name = StackExportFileName(stackId_, startKey_, endKey_);
    if (!UserPrompt().SaveFileName(QStringLiteral("Excel export"), QStringLiteral("Excel (*.xlsx);;Minden fájl (*)"),
                                   name)
        || name.isEmpty())
        return false;
    // Applied after the prompt, so the name written and the name in an error message are the same.
    name = XlsxFileName(name);
    QString error;
    if (!ExportDataSetXlsx(*rows_, name, &error)) {
        ErrorInfo(QStringLiteral("Excel export hiba: ") + name + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

// Both bounds are inclusive. The names of the two placeholders must match the SetParam calls in
// BitBtn5Click.
QString StackRangeSql(int stackId)
{
    return QStringLiteral("select * from ") + StackTableName(stackId)
           + QStringLiteral(" where  keyValue>= :StartKeyValue and keyvalue<= :EndKeyValue order by keyvalue");
}

// The same statement with the bounds written in as text, used in error messages and not executed.
// With 1.5 and 9 it reads "keyValue>= 1.5 and keyvalue<= 9".
QString StackRangeShownSql(int stackId, const QString &start, const QString &end)
{
    return QStringLiteral("select * from ") + StackTableName(stackId) + QStringLiteral(" where  keyValue>= ") + start
           + QStringLiteral(" and keyvalue<= ") + end + QStringLiteral(" order by keyvalue");
}

QString StackAllSql(int stackId)
{
    return QStringLiteral("select * from ") + StackTableName(stackId) + QStringLiteral(" order by keyvalue");
}

void TStackPage::BitBtn3Click()
{
    mf_.PostEnterDesign();
    TorzsNewRecord(Dm->StackT);
}

void TStackPage::BitBtn4Click()
{
    mf_.PostEnterDesign();
    TorzsEditRecord(Dm->StackT);
}

void TStackPage::BitBtn7Click()
{
    mf_.PostEnterDesign();
    TorzsDeleteRecord(Dm->StackT);
}

// From here the same three commands follow for the fields of a stack instead of the stack itself.
void TStackPage::BitBtn10Click()
{
    mf_.PostEnterDesign();
    TorzsNewRecord(Dm->StackFieldsT);
}

void TStackPage::BitBtn16Click()
{
    mf_.PostEnterDesign();
    TorzsEditRecord(Dm->StackFieldsT);
}

void TStackPage::BitBtn11Click()
{
    mf_.PostEnterDesign();
    TorzsDeleteRecord(Dm->StackFieldsT);
}

// Builds the column list from the current record of level. All ten value columns are defined, but
// Value1 to Value9 are visible only where the matching ValueField is filled. If just ValueField3
// is set, Value0 and Value3 are shown.
QList<FieldDef> StackViewFields(TDataSet *level)
{
    QList<FieldDef> defs;
    auto add = [&defs](const QString &name, FieldType type, bool visible = true) {
        FieldDef d;
        d.name = name;
        d.type = type;
        d.visible = visible;
        defs << d;
    };
    add(QStringLiteral("id"), FieldType::Integer);
    add(QStringLiteral("KeyValue"), FieldType::Float);
    for (int i = 0; i < 10; ++i) {
        const QString n = QString::number(i);
        // A null, closed or empty level gives no field, which leaves Value0 as the one visible
        // value column.
        const TField *f = level && level->Active() && !level->IsEmpty()
                              ? level->FindField(QStringLiteral("ValueField") + n)
                              : nullptr;
        add(QStringLiteral("Value") + n, FieldType::Float, i == 0 || (f && !f->IsNull()));
    }
    add(QStringLiteral("Idopont"), FieldType::DateTime);
    return defs;
}

void TStackPage::BitBtn5Click()
{
    TDataSet *filter = Dm->StackFilterT;
    TDataSet *stack = Dm->StackT;
    if (!stack->Active() || stack->IsEmpty())
        return;
    try {
        OpenCheckedTable(filter);
        // An empty filter table gets a first record, otherwise the current one is edited.
        // Cancelling ends the command without a message.
        if (!(filter->IsEmpty() ? TorzsNewRecord(filter) : TorzsEditRecord(filter)))
            return;
    } catch (const std::exception &e) {
        mf_.WErrorInfo(QStringLiteral("Hiba a verem lekérdezésekor. ") + ExceptionText(e));
        return;
    }
    const int id = int(stack->FieldByName(QStringLiteral("ID"))->AsInteger());
    const TField *startF = filter->FieldByName(QStringLiteral("StartKeyValue"));
    const TField *endF = filter->FieldByName(QStringLiteral("EndKeyValue"));
    // A null bound becomes an empty text, which the check below relies on. The dot format keeps
    // the number valid in SQL whatever the local decimal sign is.
    const QString start = startF->IsNull() ? QString() : FloatToStr(startF->AsFloat(), DotFormatSettings());
    const QString end = endF->IsNull() ? QString() : FloatToStr(endF->AsFloat(), DotFormatSettings());

    auto q = std::make_unique<TSqlQuery>(QStringLiteral("StackQ"), Dm->ConnectData);
    // Set before the first Open, so the columns and their visibility come from the stack's fields.
    q->SetFieldDefs(StackViewFields(Dm->StackFieldsT));
    // Closes first, so the same query object can be opened again with other SQL. A failure is
    // reported here, and the callers just look at the result.
    auto run = [&](const QString &sql, const QString &shown) {
        q->Close();
        q->SetSQL(sql);
        try {
            q->Open();
            return true;
        } catch (const std::exception &e) {
            mf_.WErrorInfo(QStringLiteral("Hiba a verem lekérdezésekor. ") + ExceptionText(e) + QStringLiteral("  ")
                           + shown);
            return false;
        }
    };
    bool opened = false;
    const QString shown = StackRangeShownSql(id, start, end);
    if (start.isEmpty() || end.isEmpty()) {
        // A bound left empty cannot be bound as a number: said like a failed statement.
        mf_.WErrorInfo(QStringLiteral("Hiba a verem lekérdezésekor. ") + QStringLiteral("Hiányzó határérték: ")
                       + (start.isEmpty() ? startF : endF)->FieldName() + QStringLiteral("  ") + shown);
    } else {
        q->SetParam(QStringLiteral("StartKeyValue"), Variant(startF->AsFloat()));
        q->SetParam(QStringLiteral("EndKeyValue"), Variant(endF->AsFloat()));
        opened = run(StackRangeSql(id), shown);
        // The question comes only after a statement that ran and found nothing, not after an
        // error.
        if (opened && q->IsEmpty()
            && UserPrompt().AskYesNo(QStringLiteral("Nincsenek adatok a megadott feltételekkel.\rStart: ") + start
                                     + QStringLiteral("\r") + QStringLiteral("End: ") + end + QStringLiteral("\r")
                                     + QStringLiteral("Kigyűjti az összes adatot?"))) {
            // The statement without a range has no placeholders, so the old values must go before
            // it is opened.
            q->ClearParams();
            opened = run(StackAllSql(id), StackAllSql(id));
        }
    }
    // The move hands the open query to the form, and q is not used afterwards. Without a window
    // manager nothing is shown, and the query is released on return.
    if (opened && !q->IsEmpty()) {
        if (mf_.FormWindows)
            mf_.FormWindows->ShowStackForm(std::make_unique<TStackForm>(std::move(q), id, start, end));
        return;
    }
    // Reached after a missing bound, a failed statement and an empty result alike, so it may
    // follow an error message.
    ShowMessage(QStringLiteral("Nem találtam adatokat."));
}

} // namespace tv
