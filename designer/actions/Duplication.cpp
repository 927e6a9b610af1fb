/*
 * Copies one control into a grid of cells, gives the copies their own variables when asked, and
 * finds or deletes controls that share map, position and type. The grid settings live in one
 * DuplaT row; DuplicateControl takes them as parameters, walks the cells from DuplaCells and posts
 * a Controls row for each, adding variables through AddDuplicateVariable. The search and the
 * deletion both depend on the kSameOrder sort, which puts equal rows next to each other. The two
 * button handlers work on the shared ControlsT, opening it if needed.
 */
#include "designer/actions/Duplication.h"

#include "database/Connection.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/Maintenance.h"
#include "database/UserEvents.h"
#include "database/VarNames.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"

namespace tv {

namespace {

TField *F(const TDataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }

const char *const kDuplaSelect = "SELECT Col, Row, XGap, YGap, LeftToRight, WithVar, IncMain, IncMin, IncMax "
                                 "FROM DuplaT ORDER BY ID LIMIT 1";

} // namespace

// An empty DuplaT is given a row with the struct's defaults, which are also returned. The fields
// are read by position, so their order must match kDuplaSelect.
TDuplaParams ReadDuplaParams(TConnection *design)
{
    TDuplaParams p;
    TSqlQuery q(QStringLiteral("DuplaQ"), design);
    q.SetSQL(QLatin1String(kDuplaSelect));
    q.Open();
    if (q.IsEmpty()) {
        WriteDuplaParams(design, p);
        return p;
    }
    p.Col = int(q.Fields(0)->AsInteger());
    p.Row = int(q.Fields(1)->AsInteger());
    p.XGap = int(q.Fields(2)->AsInteger());
    p.YGap = int(q.Fields(3)->AsInteger());
    p.LeftToRight = q.Fields(4)->AsString();
    p.WithVar = q.Fields(5)->AsString();
    p.IncMain = q.Fields(6)->AsBoolean();
    p.IncMin = q.Fields(7)->AsBoolean();
    p.IncMax = q.Fields(8)->AsBoolean();
    return p;
}

// Updates the row with the lowest ID, the same one ReadDuplaParams reads. The values follow the
// column order of both statements; the update appends the ID last for its WHERE.
void WriteDuplaParams(TConnection *design, const TDuplaParams &p)
{
    QVariantList values{p.Col, p.Row, p.XGap, p.YGap, p.LeftToRight, p.WithVar, p.IncMain, p.IncMin, p.IncMax};
    const Variant id = design->ScalarValue(QStringLiteral("SELECT MIN(ID) FROM DuplaT"));
    if (id.isNull())
        design->Execute(QStringLiteral("INSERT INTO DuplaT (Col, Row, XGap, YGap, LeftToRight, WithVar, IncMain, "
                                       "IncMin, IncMax) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        values);
    else
        design->Execute(QStringLiteral("UPDATE DuplaT SET Col = ?, Row = ?, XGap = ?, YGap = ?, LeftToRight = ?, "
                                       "WithVar = ?, IncMain = ?, IncMin = ?, IncMax = ? WHERE ID = ?"),
                        values << id.toQVariant());
}

// Cell 1,1 is the source itself and is left out. With Col 3 and Row 2, row by row gives (2,1)
// (3,1) (1,2) (2,2) (3,2) as column,row; otherwise (1,2) (2,1) (2,2) (3,1) (3,2). The order
// decides which copy gets which running name. A zero or negative count gives no cells.
QList<TDuplaCell> DuplaCells(const TDuplaParams &p)
{
    QList<TDuplaCell> cells;
    const bool rowByRow = p.LeftToRight == kRowByRow;
    const int outer = rowByRow ? p.Row : p.Col, inner = rowByRow ? p.Col : p.Row;
    for (int o = 1; o <= outer; ++o)
        for (int i = 1; i <= inner; ++i) {
            const TDuplaCell c = rowByRow ? TDuplaCell{i, o} : TDuplaCell{o, i};
            if (c.column != 1 || c.row != 1)
                cells << c;
        }
    return cells;
}

void AddDuplicateVariable(TDataSet &valuesSets, const TVar &source, const QString &name)
{
    // The name splits at its first dot: "A.B.C" becomes Block "A" and ValueName "B.C", and a name
    // without a dot leaves Block empty.
    const int dot = name.indexOf(QLatin1Char('.'));
    int word = source.FWordNo, bit = source.BitNo;
    // The address search starts from the source's own word and bit, with a step that depends on
    // the variable's type and size.
    FindFreeAddress(source.PlcID, source.FCode, word, AddressStep(source.VType, source.VSize), bit);
    if (!valuesSets.Active())
        valuesSets.Open();
    valuesSets.Append();
    F(valuesSets, "Block")->SetAsString(dot < 0 ? QString() : name.left(dot));
    F(valuesSets, "ValueName")->SetAsString(dot < 0 ? name : name.mid(dot + 1));
    F(valuesSets, "PlcID")->SetAsInteger(source.PlcID);
    F(valuesSets, "Scale")->SetAsFloat(source.Scale);
    F(valuesSets, "SaveFlag")->SetAsInteger(source.SaveFlag);
    F(valuesSets, "FCode")->SetAsInteger(source.FCode);
    F(valuesSets, "TypeI")->SetAsInteger(source.VType);
    F(valuesSets, "VSize")->SetAsInteger(source.VSize);
    F(valuesSets, "SaveLinkId1")->SetAsInteger(source.SaveLinkId1);
    F(valuesSets, "SaveLinkId2")->SetAsInteger(source.SaveLinkId2);
    F(valuesSets, "SaveLinkId3")->SetAsInteger(source.SaveLinkId3);
    F(valuesSets, "WordNo")->SetAsInteger(word);
    F(valuesSets, "BitNo")->SetAsInteger(bit);
    valuesSets.Post();
}

// ControlsT is not opened here, so it must be open already. No transaction is started either: if a
// later copy throws, undoing the rows already posted is up to the caller. An unknown sourceID
// returns an empty result.
TDuplicationResult DuplicateControl(TDm &dm, const TVars &vars, int sourceID, const TDuplaParams &p)
{
    TDuplicationResult result;
    TSqlQuery src(QStringLiteral("DuplaSourceQ"), dm.Connection);
    src.SetSQL(QStringLiteral("select * from controls where id= :id"));
    src.SetParam(QStringLiteral("id"), sourceID);
    src.Open();
    if (src.IsEmpty())
        return result;

    // The main, minimum and maximum variables and their running names.
    struct Counter {
        // var stays the source variable, the template for new ones, while name moves on with each
        // copy.
        const char *column;
        bool inc;
        TVar *var;
        QString name;
    };
    QList<Counter> counters;
    for (const auto &[column, inc] : {std::pair{"CaptionValue", p.IncMain}, std::pair{"Minimum", p.IncMin},
                                      std::pair{"Maximum", p.IncMax}}) {
        // A column that names no known variable gets a null var and is later left as copied.
        TVar *v = vars.GetVarByName(F(src, column)->AsString().trimmed());
        counters << Counter{column, inc, v, v ? v->VarName() : QString()};
    }
    // "N" keeps the source's variables in the copies. Other values rename, and "V" also sets the
    // flag handed to UniqueVarName.
    const bool withVar = p.WithVar != QLatin1String("N");
    const bool always = p.WithVar == QLatin1String("V");
    const int x0 = int(F(src, "Xpoz")->AsInteger()), y0 = int(F(src, "YPoz")->AsInteger());
    const int w = int(F(src, "Width")->AsInteger()), h = int(F(src, "Height")->AsInteger());
    const bool toColor = F(src, "CaptionToColor")->AsBoolean();

    TDataSet &controls = *dm.ControlsT;
    const TRecordFieldCopy copy(controls, src);
    for (const TDuplaCell &cell : DuplaCells(p)) {
        controls.Append();
        // The whole source row is copied first, so the position and names set below must come
        // after it.
        copy.Copy(controls, src);
        // The pitch is size plus gap: with x0 10, width 100 and XGap 5, column 3 lands at 10 + 105
        // * 2 = 220.
        F(controls, "Xpoz")->SetAsInteger(x0 + (w + p.XGap) * (cell.column - 1));
        F(controls, "YPoz")->SetAsInteger(y0 + (h + p.YGap) * (cell.row - 1));
        for (Counter &c : counters) {
            if (!withVar || !c.inc || !c.var)
                continue;
            const QString name = UniqueVarName(c.name, always);
            F(controls, c.column)->SetAsString(name);
            // The colour variable follows the main variable only, not the minimum or maximum.
            if (toColor && QLatin1String(c.column) == QLatin1String("CaptionValue"))
                F(controls, "ColorValue")->SetAsString(name);
            // The next copy's name is derived from this one, so the names run on instead of
            // starting again from the source's.
            c.name = name;
            // A name that already has a variable is only referenced; no second row is added for
            // it.
            if (!vars.GetVarByName(name)) {
                AddDuplicateVariable(*dm.ValuesSetsT, *c.var, name);
                result.newVariables << name;
            }
        }
        controls.Post();
        result.newControlIDs << int(F(controls, "ID")->AsInteger());
    }
    return result;
}

namespace {
const QString kSameOrder = QStringLiteral("MapID;Xpoz;YPoz;ControlType");

bool sameAsBefore(const QList<Variant> &before, const TDataSet &ds)
{
    static const char *const cols[] = {"MapID", "Xpoz", "YPoz", "ControlType"};
    for (int i = 0; i < 4; ++i)
        if (Variant::compare(before[i], F(ds, cols[i])->Value()) != 0)
            return false;
    return true;
}

QList<Variant> keyOf(const TDataSet &ds)
{
    return {F(ds, "MapID")->Value(), F(ds, "Xpoz")->Value(), F(ds, "YPoz")->Value(), F(ds, "ControlType")->Value()};
}
} // namespace

// Stops on the second row of an equal pair, so a repeated call goes on from there: of three equal
// rows the first call finds the second and the next call the third. When nothing is found the
// cursor is left at the end, and the following call starts from the top. A changed sort also
// restarts the search.
bool FindSameControl(TDataSet &controls)
{
    if (controls.Sort() != kSameOrder) {
        controls.SetSort(kSameOrder);
        controls.First();
    }
    if (controls.Eof())
        controls.First();
    while (!controls.Eof()) {
        const QList<Variant> before = keyOf(controls);
        controls.Next();
        if (controls.Eof())
            return false;
        if (sameAsBefore(before, controls))
            return true;
    }
    return false;
}

// Keeps the first row of each equal run and returns the number deleted: A A A B leaves A B and
// returns 2. Differences in other columns do not save a row.
int DeleteSameControls(TDataSet &controls)
{
    controls.SetSort(kSameOrder);
    controls.First();
    int deleted = 0;
    QList<Variant> key;
    while (!controls.Eof()) {
        if (!key.isEmpty() && sameAsBefore(key, controls)) {
            // Must be read before Delete. After the last row goes, a cursor falling back onto the
            // kept row would match key and delete that one too.
            const bool last = controls.RecNo() >= controls.RecordCount();
            controls.Delete();   // the cursor stays on the next row
            ++deleted;
            if (last)
                break;
            continue;
        }
        key = keyOf(controls);
        controls.Next();
    }
    return deleted;
}

namespace {
TDataSet *openControls()
{
    if (!Dm || !Dm->ControlsT)
        return nullptr;
    if (!Dm->ControlsT->Active())
        Dm->ControlsT->Open();
    return Dm->ControlsT;
}
} // namespace

void FindSameControlBtnClick()
{
    if (TDataSet *c = openControls())
        FindSameControl(*c);
}

void DelSameControlBtnClick()
{
    TDataSet *c = openControls();
    if (!c)
        return;
    // BackupFile may change path to the copy's name, so file keeps the original for the failure
    // message. Without a backup nothing is deleted.
    QString path = DbPath + DbName;
    const QString file = path;
    if (!BackupFile(path)) {
        ErrorInfo(QStringLiteral("Adatbázis mentés nem sikerült! ") + file);
        return;
    }
    ErrorInfo(QStringLiteral("Adatbázis mentés készült: ") + path);
    c->DisableControls();
    int deleted = 0;
    try {
        deleted = DeleteSameControls(*c);
    } catch (...) {
        // Bound controls must be enabled again on failure too, before the exception goes on to the
        // caller.
        c->EnableControls();
        throw;
    }
    c->EnableControls();
    if (deleted > 0)
        ShowMessage(QString::number(deleted) + QStringLiteral(" objektum törölve."));
}

} // namespace tv
