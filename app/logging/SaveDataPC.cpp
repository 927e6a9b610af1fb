/*
 * Reads which PC is marked for saving, lets a form change the mark, and settles it at start.
 * ReadSetByPC fills the form's rows; SetSaveData changes only memory, and FormClose writes the
 * differences once exactly one row is marked. SettleSavingPC counts the marked rows and either
 * asks through the callback or marks the current row of the given table.
 */
#include "app/logging/SaveDataPC.h"

#include "common/Log.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include <QSqlError>
#include <QSqlQuery>

namespace tv {

QList<TSetByPCRow> ReadSetByPC(TConnection *design)
{
    QList<TSetByPCRow> rows;
    QSqlQuery q = design->Prepare(QStringLiteral("SELECT ID, SaveData, PcName FROM SetByPC ORDER BY ID"));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    while (q.next())
        rows << TSetByPCRow{q.value(0).toInt(), q.value(1).toInt() != 0, q.value(2).toString()};
    return rows;
}

TSaveDataPCForm::TSaveDataPCForm(TConnection *design) : design_(design)
{
    Rows = ReadSetByPC(design);
    // The copy FormClose compares with, so that only changed rows are written.
    stored_ = Rows;
}

QString TSaveDataPCForm::LabelText()
{
    return QStringLiteral(
        "Több számítógép van kijelölve az adatmentésre. Válassza ki hogy melyik számítógépen akarja menteni az "
        "adatokat. Ha másik számítógép státuszát módosítja, akkor azon a gépen újra kell indítani a programot. "
        "Csak egy számítógép mentheti az adatokat.");
}

void TSaveDataPCForm::SetSaveData(int row, bool on)
{
    // An index outside the list is ignored.
    if (row >= 0 && row < Rows.size())
        Rows[row].SaveData = on;
}

QString TSaveDataPCForm::FormClose()
{
    int marked = 0;
    for (const TSetByPCRow &r : Rows)
        marked += r.SaveData ? 1 : 0;
    if (marked > 1)
        return QStringLiteral("Több PC van kijelölve. Csak egy lehet.");
    if (marked == 0)
        return QStringLiteral("Nincs PC kijelölve. Egyet ki kell jelölni.");
    // Rows and stored_ are compared by index, so callers may change SaveData in Rows but must not
    // add, remove or reorder its entries.
    for (int i = 0; i < Rows.size(); ++i) {
        if (Rows[i].SaveData == stored_[i].SaveData)
            continue;
        design_->Execute(QStringLiteral("UPDATE SetByPC SET SaveData=? WHERE ID=?"),
                         {int(Rows[i].SaveData), Rows[i].ID});
        // The new mark becomes the stored one, so a second FormClose does not write this row
        // again.
        stored_[i].SaveData = Rows[i].SaveData;
    }
    return {};
}

void SettleSavingPC(TConnection *design, TDataSet *setByPCT, const std::function<void()> &choose)
{
    try {
        QSqlQuery q = design->Prepare(QStringLiteral("select ID, SaveData, PcName from SetByPC where SaveData=?"));
        q.addBindValue(1);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        int n = 0;
        while (q.next())
            ++n;
        if (n > 1) {
            if (choose)
                choose();
            else
                WriteLog(QStringLiteral("Több PC van kijelölve az adatmentésre; a választó ablak nem nyitható meg."));
        } else if (n == 0 && setByPCT && setByPCT->Active() && !setByPCT->IsEmpty()) {
            // Marks the table's current row; an empty or closed table is left alone.
            setByPCT->Edit();
            setByPCT->FieldByName(QStringLiteral("SaveData"))->SetAsBoolean(true);
            setByPCT->Post();
        }
    } catch (const std::exception &e) {
        // A failure between Edit and Post would otherwise leave the table in edit state.
        if (setByPCT && setByPCT->State() != DataSetState::Browse && setByPCT->Active())
            setByPCT->Cancel();
        WriteLog(QStringLiteral("LookSaveData: ") + ExceptionText(e));
    }
}

bool IsSavingPC(const TDataSet *setByPCT)
{
    if (!setByPCT || !setByPCT->Active() || setByPCT->IsEmpty())
        return false;
    TField *f = setByPCT->FindField(QStringLiteral("SaveData"));
    return f && f->AsBoolean();
}

} // namespace tv
