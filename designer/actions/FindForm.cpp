// The variable cross-reference's lists.
#include "designer/actions/FindForm.h"
#include "app/core/MainForm.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QHash>
#include <algorithm>

namespace tv {

namespace {

// Gives the sort in GetVars its first key: 0 for an empty status (a known variable), 1 for
// "Ismeretlen" and 2 for what is left, which here is "Rendszer".
int StatusRank(const QString &s) { return s.isEmpty() ? 0 : s == QLatin1String("Ismeretlen") ? 1 : 2; }

} // namespace

TFindForm::TFindForm(TMainForm *core) : core_(core) {}

// Only the first character of the type picks the list, so "2" and "21" give the same columns. An
// empty type or a character without an entry gives an empty list, and the control then adds
// nothing to the cross-reference.
QStringList TFindForm::ExpressionColumns(const QString &controlType, int controlType2)
{
    static const QHash<QChar, QStringList> columns = {
        {'2', {"CaptionValue", "Visible", "Blink", "ColorValue", "Rotating", "Sebesseg", "Reverse", "SectorHiHi"}},
        {'3', {"CaptionValue", "Visible", "Blink", "ColorValue"}},
        {'4', {"CaptionValue", "Visible", "Blink", "ColorValue", "CaptionValueMin", "CaptionValueMax", "Minimum",
               "Maximum"}},
        {'5', {"CaptionValue", "Visible", "Blink", "ColorValue", "CaptionValueMin", "CaptionValueMax", "SectorLow",
               "SectorHi", "SectorLoLo", "SectorHiHi"}},
        {'6', {"CaptionValue", "Visible", "Blink", "ColorValue", "Reverse", "Rotating", "Rotation", "Sebesseg"}},
        {'7', {"CaptionValue", "Visible", "Blink", "ColorValue", "CaptionValueMin", "CaptionValueMax", "SectorLow",
               "SectorHi", "SectorLoLo", "SectorHiHi"}},
    };
    if (controlType.isEmpty())
        return {};
    const QChar t = controlType.front();
    // Type 1 stays out of the table because its list also depends on controlType2: only 6 adds
    // CaptionValue to the three common columns.
    if (t == QLatin1Char('1'))
        return controlType2 == 6 ? QStringList{"Visible", "Blink", "ColorValue", "CaptionValue"}
                                 : QStringList{"Visible", "Blink", "ColorValue"};
    return columns.value(t);
}

bool TFindForm::FormCreate(QString *error)
{
    // Clearing first makes a second call rebuild the lists instead of appending to them, and lets
    // varIdOf number from 1 again.
    VarsT.clear();
    ControlsT.clear();
    try {
        GetVars();
        return true;
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Hiba változók keresésekor! ") + ExceptionText(e);
        WriteLog(text);
        if (error)
            *error = text;
        return false;
    }
}

void TFindForm::GetVars()
{
    // Throwing sends a missing connection or main window down the same path as a failed read:
    // FormCreate logs it and returns false. The helpers below rely on this check when they use Dm
    // and core_.
    if (!Dm || !Dm->Connection || !core_)
        throw EDatabaseError(QStringLiteral("Controls"));
    TSqlQuery q(QStringLiteral("FindQ"), Dm->Connection);
    // MapID already narrows the read when it is above zero. Filtered cannot then show another map
    // until FormCreate has run again.
    q.SetSQL(QStringLiteral("select * from controls") +
             (MapID > 0 ? QStringLiteral(" where mapid=") + QString::number(MapID) : QString()));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        GetVarListFromControls(q);
    // Sorting moves the entries but leaves their VarId alone, so the references stay valid. With
    // "b" found first (1) and "a" second (2), both known, the list becomes a (2), b (1); a VarId
    // is therefore no index into VarsT.
    std::stable_sort(VarsT.begin(), VarsT.end(), [](const TFindVar &a, const TFindVar &b) {
        const int ra = StatusRank(a.Status), rb = StatusRank(b.Status);
        if (ra != rb)
            return ra < rb;
        return a.ValueName.compare(b.ValueName, Qt::CaseInsensitive) < 0;
    });
    std::stable_sort(ControlsT.begin(), ControlsT.end(), [](const TFindRef &a, const TFindRef &b) {
        return std::tie(a.VarID, a.XPoz, a.YPoz) < std::tie(b.VarID, b.XPoz, b.YPoz);
    });
}

// Returns the number of the entry for the name, adding one if needed. Numbers start at 1, which
// keeps 0 free as "no filter" in ValueID. The status given at the first sighting stays, whatever
// later calls pass.
int TFindForm::varIdOf(const QString &name, const QString &status)
{
    // One entry per name, compared as the variable rules compare (without case).
    for (const TFindVar &v : VarsT)
        if (v.ValueName.compare(name, Qt::CaseInsensitive) == 0)
            return v.VarId;
    TFindVar v;
    v.VarId = int(VarsT.size()) + 1;
    v.ValueName = name;
    v.Status = status;
    VarsT << v;
    return v.VarId;
}

void TFindForm::GetVarListFromControls(const TDataSet &row)
{
    const QString type = row.FieldByName(QStringLiteral("ControlType"))->AsString();
    if (type.isEmpty())
        return;
    if (type.front() == QLatin1Char('8')) {
        // The chart's first variable, by the ID stored in Alignment.
        const Variant id = row.FieldByName(QStringLiteral("Alignment"))->Value();
        if (id.isNull() || !Dm->ValuesSetsT)
            return;
        const Variant block = Dm->ValuesSetsT->Lookup(QStringLiteral("ID"), {Variant(id.toInt())}, QStringLiteral("Block"));
        const Variant name = Dm->ValuesSetsT->Lookup(QStringLiteral("ID"), {Variant(id.toInt())}, QStringLiteral("ValueName"));
        // An ID that finds no variable name leaves the chart out of the lists; it is not entered
        // as "Ismeretlen".
        if (name.isNull())
            return;
        const QString full = block.toString() + QLatin1Char('.') + name.toString();
        AddVarControlRef(row, {full}, QString(), full, QStringLiteral("Első változó"));
        return;
    }
    const int type2 = int(row.FieldByName(QStringLiteral("ControlType2"))->AsInteger());
    for (const QString &column : ExpressionColumns(type, type2))
        AddToControl(row, column);
}

void TFindForm::AddToControl(const TDataSet &row, const QString &column)
{
    const TField *f = row.FindField(column);
    // A column the query did not return is skipped, as is a blank expression below.
    if (!f)
        return;
    const QString text = f->AsString();
    if (text.trimmed().isEmpty())
        return;
    QStringList exist, system, unknown;
    // One expression is split into three name lists, and each is entered with its own status but
    // the same text and label.
    core_->GetVarListFromExp(text, exist, system, unknown);
    // The label is taken from the data module's Controls field when there is one; the field of the
    // ad hoc query is only the fallback.
    const TField *declared = Dm->ControlsT ? Dm->ControlsT->FindField(column) : nullptr;
    const QString label = declared ? declared->DisplayLabel() : f->DisplayLabel();
    AddVarControlRef(row, exist, QString(), text, label);
    AddVarControlRef(row, unknown, QStringLiteral("Ismeretlen"), text, label);
    AddVarControlRef(row, system, QStringLiteral("Rendszer"), text, label);
}

void TFindForm::AddVarControlRef(const TDataSet &row, const QStringList &names, const QString &status,
                                 const QString &expression, const QString &dispName)
{
    // Each name gets its own reference, so an expression naming three variables adds three rows
    // that differ only in VarID.
    for (const QString &n : names) {
        TFindRef r;
        r.VarID = varIdOf(n, status);
        r.ID = int(row.FieldByName(QStringLiteral("ID"))->AsInteger());
        r.MapID = int(row.FieldByName(QStringLiteral("MapID"))->AsInteger());
        r.ParentID = int(row.FieldByName(QStringLiteral("ParentID"))->AsInteger());
        r.ControlType = row.FieldByName(QStringLiteral("ControlType"))->AsString().left(1).toInt();
        r.XPoz = int(row.FieldByName(QStringLiteral("Xpoz"))->AsInteger());
        r.YPoz = int(row.FieldByName(QStringLiteral("YPoz"))->AsInteger());
        r.Expression = expression;
        r.FDispName = dispName;
        ControlsT << r;
    }
}

QList<TFindRef> TFindForm::Filtered() const
{
    QList<TFindRef> out;
    // Zero switches off either condition; otherwise both must hold. The sorted order of ControlsT
    // is kept.
    for (const TFindRef &r : ControlsT)
        if ((ValueID == 0 || r.VarID == ValueID) && (MapID == 0 || r.MapID == MapID))
            out << r;
    return out;
}

// The pointer leads into VarsT and is good only until that list changes. An unknown number, 0
// included, gives null.
const TFindVar *TFindForm::Var(int varId) const
{
    for (const TFindVar &v : VarsT)
        if (v.VarId == varId)
            return &v;
    return nullptr;
}

} // namespace tv
