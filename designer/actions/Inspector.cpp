// The property inspector's rows, their choice by control type and the edit handler.
#include "designer/actions/Inspector.h"
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "designer/actions/DesignCommands.h"
#include "designer/actions/DesignerActions.h"
#include <QHash>
#include <QSet>

namespace tv {

namespace {

using E = TInspectorEditor;

// The order of these calls is the grid's order and also the index that Visible and RowCaption use.
// A row added, moved or removed here shifts those indexes, so look a row up by name through
// InspectorRowIndex rather than by a fixed number.
QList<TInspectorRow> MakeRows()
{
    QList<TInspectorRow> r;
    // One string gives both names: add("Xpoz", E::Spin) makes the row InspectorXpoz over the
    // column Xpoz. An empty caption is filled in by RowCaption. Rows whose name and column differ
    // can't use this and are appended directly.
    const auto add = [&r](const char *column, E editor, const QString &caption = QString(), bool onlyOne = false,
                          const QString &parent = QString()) {
        r << TInspectorRow{QStringLiteral("Inspector") + QLatin1String(column), QLatin1String(column), editor, caption,
                           onlyOne, parent};
    };
    add("ID", E::Hidden);
    add("MapID", E::Hidden);
    add("ControlType", E::ControlType);
    for (const char *c : {"Xpoz", "YPoz", "Width", "Height"})
        add(c, E::Spin);
    add("DisplayContent", E::Text);
    add("Caption", E::Expression, {}, true);
    // The parent is given by its full row name, prefix included, not by its column.
    add("CaptionValue", E::Expression, {}, true, QStringLiteral("InspectorCaption"));
    add("CaptionValueMin", E::Expression);
    add("CaptionValueMax", E::Expression);
    add("FontName", E::FontName);
    add("FontSize", E::Spin);
    add("Bold", E::Check);
    add("Italic", E::Check);
    add("Visible", E::Expression);
    add("Blink", E::Expression);
    add("Transparent", E::Check);
    add("ReadOnly", E::Check);
    add("Rights", E::Spin);
    add("Rotation", E::Spin);
    add("Alignment", E::Text);
    for (const char *c : {"Color1", "Color2", "Color3", "Color4"})
        add(c, E::Color);
    add("ColorSchema", E::ColorSchema);
    add("ColorValue", E::Expression);
    for (const char *c : {"ColorValueMin", "ColorValueMax", "EloTag", "UtoTag", "Fejlec"})
        add(c, E::Text);
    add("Font2Size", E::Spin);
    for (const char *c : {"HorizontalDim", "VerticalDim", "XMinimum", "XMaximum"})
        add(c, E::Text);
    add("XIncrement", E::Spin);
    add("XDateTime", E::Check);
    add("YDateTime", E::Check);
    add("YMinimum", E::Expression);
    add("YMaximum", E::Expression);
    add("YIncrement", E::Text);
    for (const char *c : {"Sebesseg", "Decimals", "StartAngle", "EndAngle"})
        add(c, E::Spin);
    add("Reverse", E::Text);
    add("Files", E::Text);
    add("Minimum", E::PopupExpression);
    add("Maximum", E::PopupExpression);
    add("ClickOperation", E::ClickOperation, QStringLiteral("Művelet kattintáskor"));
    add("PopupMap", E::Map);
    r << TInspectorRow{QStringLiteral("InspectorGrafikon"), QStringLiteral("GrafikonID"), E::Chart, {}, false, {}};
    add("Karima", E::Check);
    add("PointerType", E::PointerType, QStringLiteral("Mutató típus"));
    add("PointerLength", E::PointerLength, QStringLiteral("Mutató hossz"));
    add("Sectors", E::Check);
    // Each pair holds the row name without its prefix, then the column. They differ for one level:
    // the row InspectorSectorColorLo edits the column SectorColorLow. TypeRules must use the first
    // spelling, since it is looked up by row name.
    const char *sectorColors[][2] = {{"SectorColorLoLo", "SectorColorLoLo"}, {"SectorColorLo", "SectorColorLow"},
                                     {"SectorColorMed", "SectorColorMed"}, {"SectorColorHi", "SectorColorHi"},
                                     {"SectorColorHiHi", "SectorColorHiHi"}};
    for (const auto &c : sectorColors)
        r << TInspectorRow{QStringLiteral("Inspector") + QLatin1String(c[0]), QLatin1String(c[1]), E::Color, {}, false, {}};
    const char *sectors[][2] = {{"SectorLoLo", "SectorLoLo"}, {"SectorLo", "SectorLow"}, {"SectorHi", "SectorHi"},
                                {"SectorHiHi", "SectorHiHi"}};
    for (const auto &c : sectors)
        r << TInspectorRow{QStringLiteral("Inspector") + QLatin1String(c[0]), QLatin1String(c[1]), E::Expression, {},
                           false, {}};
    add("CenterVisible", E::Check);
    add("ScaleTicks", E::Text, QStringLiteral("Skála vonalazás"));
    add("MajorTicks", E::Text, QStringLiteral("Hosszú skála vonalazás"));
    add("MinorTicks", E::Text, QStringLiteral("Rövid skála vonalazás"));
    add("Rotating", E::Expression, QStringLiteral("Forog"));
    add("FixToresPont", E::Text, QStringLiteral("Fix törés pontok"));
    r << TInspectorRow{QStringLiteral("InspectorZOrder"), QStringLiteral("Zorder"), E::ReadOnly, {}, false, {}};
    add("NoFrame", E::Check, QStringLiteral("Keret nélkül"));
    add("Hint", E::Text, QStringLiteral("Súgó szöveg"));
    for (const char *c : {"Flow", "Mozaik", "BtnFejlec"})
        add(c, E::Text);
    return r;
}

// The type rules by the row's name without "Inspector".
const QHash<QString, QSet<int>> &TypeRules()
{
    // A row that has no entry here applies to every type, so a misspelled key shows its row
    // everywhere instead of hiding it. Check new names against MakeRows.
    static const QHash<QString, QSet<int>> rules = [] {
        QHash<QString, QSet<int>> h;
        const auto set = [&h](std::initializer_list<const char *> rows, QSet<int> types) {
            // insert replaces an earlier entry, so a row has to be listed in one set with all its
            // types; a second listing would drop the first one's types.
            for (const char *r : rows)
                h.insert(QLatin1String(r), types);
        };
        set({"DisplayContent", "Sebesseg", "Reverse"}, {2});
        set({"Rotation"}, {2, 3, 4, 6});
        set({"Alignment"}, {1, 2, 3, 4, 5});
        set({"FontName", "FontSize", "Italic", "Bold"}, {1, 3, 4, 5, 8});
        set({"EloTag", "UtoTag", "Decimals", "Minimum", "Maximum"}, {4});
        set({"Fejlec"}, {3, 8});
        set({"Font2Size"}, {3, 4});
        set({"HorizontalDim", "VerticalDim", "XMinimum", "XMaximum", "XDateTime", "YMinimum", "YMaximum", "YIncrement",
             "YDateTime", "FixToresPont"},
            {8});
        set({"XIncrement"}, {5, 7, 8});
        set({"Files"}, {3});
        set({"StartAngle", "EndAngle", "CenterVisible", "Karima", "PointerType", "PointerLength"}, {7});
        set({"Sectors", "SectorColorLoLo", "SectorColorLo", "SectorColorMed", "SectorColorHi", "SectorColorHiHi",
             "SectorLoLo", "SectorLo", "SectorHi", "SectorHiHi", "ScaleTicks", "MajorTicks", "MinorTicks"},
            {5, 7});
        set({"ClickOperation"}, {1, 3, 4, 5, 6, 7});
        set({"Rotating"}, {6});
        set({"NoFrame"}, {1, 2, 4});
        return h;
    }();
    return rules;
}

// Cuts nine characters without checking them, so InspectorXpoz becomes Xpoz; the name must carry
// the prefix.
QString RowKey(const QString &name) { return name.mid(int(qstrlen("Inspector"))); }

} // namespace

const QList<TInspectorRow> &InspectorRows()
{
    // Built on the first call and kept for the program's life, so references to the list and
    // indexes into it stay valid.
    static const QList<TInspectorRow> rows = MakeRows();
    return rows;
}

int InspectorRowIndex(const QString &name)
{
    const QList<TInspectorRow> &rows = InspectorRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].Name == name)
            return i;
    return -1;
}

bool InspectorRowApplies(const QString &name, int T)
{
    // Unknown names and hidden rows are refused before the rules are asked, because a missing rule
    // means yes. For InspectorSectorLo the key is SectorLo with the types 5 and 7: T = 5 gives
    // true, T = 4 gives false.
    const int i = InspectorRowIndex(name);
    if (i < 0 || InspectorRows()[i].Editor == E::Hidden)
        return false;
    const auto it = TypeRules().constFind(RowKey(name));
    return it == TypeRules().constEnd() || it->contains(T);
}

TInspectorForm::TInspectorForm(TMainForm *core, TDesignerActions &actions) : core_(core), actions_(actions)
{
    // Sized once to the row list, because RowVisible and SelectInspectorItem index it without a
    // bounds check.
    Visible.fill(false, InspectorRows().size());
}

TInspectorForm::~TInspectorForm()
{
    // Runs before the members are destroyed, so the callback can still read this object's fields.
    if (Destroyed)
        Destroyed();
}

bool TInspectorForm::RowVisible(const QString &name) const
{
    const int i = InspectorRowIndex(name);
    return i >= 0 && Visible[i];
}

void TInspectorForm::SelectInspectorItem(bool First)
{
    // Works on the row where ControlsT stands, so the caller must locate the control first. With
    // no row to read, the visible rows and the captions stay as they were.
    if (!Dm || !Dm->ControlsT || !Dm->ControlsT->Active() || Dm->ControlsT->IsEmpty())
        return;
    // Only the first character counts. An empty or non-numeric type becomes 0, which is in no rule
    // set, so just the rows without a rule apply.
    const int T = Dm->ControlsT->FieldByName(QStringLiteral("ControlType"))->AsString().left(1).toInt();
    const QList<TInspectorRow> &rows = InspectorRows();
    // The first control sets the rows and later ones can only take rows away. With a type 4
    // control followed by type 3, Decimals (4 only) goes, Rotation (2, 3, 4, 6) stays, and Fejlec
    // (3, 8) does not appear.
    for (int i = 0; i < rows.size(); ++i) {
        const bool rule = InspectorRowApplies(rows[i].Name, T);
        // The alignment row follows the last selected control.
        if (First || rows[i].Column == QLatin1String("Alignment"))
            Visible[i] = rule;
        else if (Visible[i] && !rule)
            Visible[i] = false;
    }
    // The captions and the button flag are overwritten on every call, so with several controls
    // they describe the last one passed.
    AlignmentCaption = T == 2 ? QStringLiteral("Gradiens mód") : QStringLiteral("Igazítás");
    XIncrementCaption = T == 8 ? QStringLiteral("X növekmény") : QStringLiteral("Skála szélesség");
    ButtonOperations = T == 3;
}

QString TInspectorForm::RowCaption(int row) const
{
    // The row must be a valid InspectorRows index; it is not checked. The two captions that depend
    // on the control type come first, then the row's own, then the field's label, and last the
    // bare column name.
    const TInspectorRow &r = InspectorRows()[row];
    if (r.Column == QLatin1String("Alignment"))
        return AlignmentCaption;
    if (r.Column == QLatin1String("XIncrement"))
        return XIncrementCaption;
    if (!r.Caption.isEmpty())
        return r.Caption;
    const TField *f = Dm && Dm->ControlsT ? Dm->ControlsT->FindField(r.Column) : nullptr;
    return f ? f->DisplayLabel() : r.Column;
}

void TInspectorForm::changed()
{
    if (Changed)
        Changed();
}

void TInspectorForm::Bind(const QList<int> &ids)
{
    // Clearing first means a dataset that is not ready leaves the form detached. It also means the
    // argument must not be ids_ itself, which would be emptied before the loop; EditValue and
    // Refresh pass separate lists.
    ids_.clear();
    if (!ControlsReady())
        return changed();
    bool first = true;
    // Ids without a row are dropped. The first flag falls only after a hit, so a missing leading
    // id does not keep the next control from starting a new row choice.
    for (int id : ids)
        if (Dm->ControlsT->Locate(QStringLiteral("ID"), id)) {
            SelectInspectorItem(first);
            first = false;
            ids_ << id;
        }
    // One control: Controls stands on its row.
    if (ids_.size() == 1)
        Dm->ControlsT->Locate(QStringLiteral("ID"), ids_.front());
    else if (ids_.size() > 1 && Dm->MemControlsT) {
        // The merge starts from a reset dataset and goes over ids_, not the argument, so it sees
        // only controls that were found. firstRow marks the call that begins the merge.
        ResetMemControls(*Dm->MemControlsT, *Dm->ControlsT);
        bool firstRow = true;
        for (int id : ids_)
            if (Dm->ControlsT->Locate(QStringLiteral("ID"), id)) {
                MergeSelectedRow(*Dm->MemControlsT, *Dm->ControlsT, firstRow);
                firstRow = false;
            }
        // Value reads the common values from the first merged row.
        Dm->MemControlsT->First();
    }
    // Comes last, when the ids, the visible rows and the dataset positions are settled, because
    // the window may read all of them from this callback.
    changed();
}

void TInspectorForm::Detach()
{
    // An empty id list is the detached state; a second call does not notify the window again.
    if (ids_.isEmpty())
        return;
    ids_.clear();
    changed();
}

TDataSet *TInspectorForm::Bound() const
{
    if (ids_.isEmpty() || !Dm)
        return nullptr;
    // The choice follows the number of bound controls, so ids_ must hold only ids that were found.
    // The result can still be null if that dataset does not exist.
    return ids_.size() == 1 ? static_cast<TDataSet *>(Dm->ControlsT) : static_cast<TDataSet *>(Dm->MemControlsT);
}

Variant TInspectorForm::Value(const QString &column) const
{
    TDataSet *ds = Bound();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return Variant();
    // Other code shares ControlsT and may have moved it, so the cursor is brought back to the
    // bound control before reading. Although the method is const, it can move the dataset; a
    // control that is gone gives an empty value.
    if (ds == Dm->ControlsT && Dm->ControlsT->FieldByName(QStringLiteral("ID"))->AsInteger() != ids_.front() &&
        !Dm->ControlsT->Locate(QStringLiteral("ID"), ids_.front()))
        return Variant();
    if (ds != Dm->ControlsT)
        ds->First();   // the common values
    const TField *f = ds->FindField(column);
    return f ? f->Value() : Variant();
}

void TInspectorForm::Refresh()
{
    // A hidden inspector is not refreshed; its ids and visible rows stay as the last Bind left
    // them.
    if (ids_.isEmpty() || !Shown || !ControlsReady())
        return;
    QList<int> alive;
    for (int id : ids_) {
        // The row is re-read before the lookup, so a control deleted in the meantime drops out of
        // the list. If none is left, Bind gets an empty list, which detaches the form and tells
        // the window.
        Dm->ControlsT->RefreshRow(id);
        if (Dm->ControlsT->Locate(QStringLiteral("ID"), id))
            alive << id;
    }
    Bind(alive);
}

bool TInspectorForm::EditValue(const QString &column, const Variant &value)
{
    if (ids_.isEmpty() || !ControlsReady() || !Dm->ControlsT->FindField(column))
        return false;
    // The merged rows only display; the new value comes in as the argument and is written to
    // ControlsT. An edit still open in them is therefore cancelled before they are rebuilt.
    if (Dm->MemControlsT && Dm->MemControlsT->Active() && Dm->MemControlsT->State() != DataSetState::Browse)
        Dm->MemControlsT->Cancel();
    // A copy, because Bind clears ids_ and the same list is needed for the edit, the overlay
    // selection and the rebinding.
    const QList<int> ids = ids_;
    QList<int> rebuild, stored;
    const bool ok = DesignStep(core_, actions_, QStringLiteral("Tulajdonság módosítása: ") + column, [&] {
        TDataSet &c = *Dm->ControlsT;
        // From the last selected to the first, as the rebuild goes.
        for (int i = int(ids.size()) - 1; i >= 0; --i) {
            // A missing row throws out of the step, so the edit fails as a whole rather than
            // changing some controls and skipping others.
            if (!c.Locate(QStringLiteral("ID"), ids[i]))
                throw EDatabaseError(QStringLiteral("Controls: ") + QString::number(ids[i]));
            c.Edit();
            c.FieldByName(column)->SetValue(value);
            c.Post();
            // A control inside a tab sheet or a chart is stored, not rebuilt.
            (c.FieldByName(QStringLiteral("ParentID"))->AsInteger() > 0 ? stored : rebuild) << ids[i];
        }
    });
    if (!ok) {
        Bind(ids);   // the grid shows the stored values again
        return false;
    }
    // Reached only after the step succeeded, so the screens follow stored values. The z-order is
    // renewed after the rebuild, when the new controls exist.
    if (TMapScreens *screens = core_->MapScreens) {
        screens->FollowControlRows({}, rebuild, {}, {});
        screens->ReZorder();
    }
    // The rebuilt controls join the overlay's selection again.
    actions_.View()->Select(ids);
    actions_.View()->RepaintOverlay();
    core_->FindGrafikonIDs(true);
    // The edit loop left ControlsT on the first selected control and the merged rows hold old
    // values; binding again renews both and notifies the window.
    Bind(ids);
    return true;
}

void TInspectorForm::EditExpressionRow(const QString &column, std::function<void(bool applied)> done)
{
    // An empty callback is replaced by one that does nothing, so each exit below can call it
    // without a check.
    if (!done)
        done = [](bool) {};
    if (!Bound()) {
        done(false);
        return;
    }
    // Looked up by column, since the caller passes no row name. Caption and CaptionValue are the
    // rows that set it.
    bool onlyOne = false;
    for (const TInspectorRow &r : InspectorRows())
        onlyOne = onlyOne || (r.Column == column && r.OnlyOne);
    // The rows stay untouched while the builder is open; its text is applied
    // as one edit when it closes with OK, if this inspector still lives.
    const std::weak_ptr<int> alive = alive_;
    EditExpressionText(Value(column).toString(), onlyOne,
                       [this, alive, column, done](bool ok, const QString &text) {
                           // The lifetime check must come before EditValue, because this is
                           // captured as a plain pointer. The caller still gets its answer when
                           // the form is gone: done and column are captured by copy and do not
                           // depend on it.
                           if (!ok || alive.expired()) {
                               done(false);
                               return;
                           }
                           done(EditValue(column, Variant(text)));
                       },
                       column);
}

void TInspectorForm::InspectorOnBtnClick(bool down)
{
    // Pressing the button outside designer mode counts as closing. Shown is set before the window
    // is told, and Refresh depends on it.
    Shown = down && core_->TervezoModStatus;
    if (ShowWindow)
        ShowWindow(Shown);
}

} // namespace tv
