/*
 * Builds the settings pages and connects them to the command, recipe and picture logic.
 * InstallSettingsPages creates the logic objects, fills their Host callbacks from the main window,
 * then puts each page into the tab whose object name matches. Most pages are plain grids whose
 * buttons forward to the logic; the colour page also edits the current schema row in place,
 * through a TColorSchemaEdit that is made on demand. Grids are tied to their data by object name:
 * when the main window reports a binding, applyColumns looks that name up in kColumns and limits
 * the visible fields.
 */
#include "settings/pages/SettingsPages.h"
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "controls/BarGraph.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkGauge.h"
#include "controls/BlinkShape.h"
#include "controls/BlinkText.h"
#include "controls/ColorComboBox.h"
#include "controls/DataSetGrids.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "controls/NamedWidgets.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"
#include "maps/ColorSchemaForm.h"
#include "maps/SchemaPreview.h"
#include "settings/pages/PicturesSetPage.h"
#include "settings/runtime/PictureLibraryPage.h"
#include "settings/runtime/Recipes.h"
#include "settings/runtime/SettingsCommands.h"
#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

// The group box owns the layout, and the returned struct only carries pointers into it. The button
// row is added first, so it sits above the grid, which takes all the spare height. With a null
// parent the caller has to put Box into a splitter or layout that adopts it.
TGridBox MakeGridBox(QWidget *parent, const char *gridName, const QString &title)
{
    TGridBox b;
    auto *group = new QGroupBox(title, parent);
    b.Box = group;
    auto *lay = new QVBoxLayout(group);
    b.Buttons = new QHBoxLayout;
    lay->addLayout(b.Buttons);
    b.Grid = DataSetGrid(group, gridName);
    lay->addWidget(b.Grid, 1);
    return b;
}

// Buttons line up in the order of the calls, so callers add spacing or a stretch between or after
// them. The button is also the connection's context, so the click function is released together
// with it.
QPushButton *AddGridButton(const TGridBox &box, const char *name, const QString &caption, std::function<void()> click)
{
    QPushButton *b = NamedButton(box.Box, name, caption);
    box.Buttons->addWidget(b);
    QObject::connect(b, &QPushButton::clicked, b, [click = std::move(click)] { click(); });
    return b;
}

namespace {
// The columns a grid shows once the page change binds it.
struct TGridColumns {
    // Has to equal the object name passed to MakeGridBox, as the lookup compares the two strings.
    const char *Grid;
    QVector<const char *> Fields;
};
// A grid with no entry here is left with the columns it has. Renaming a grid or a table field
// means changing this table too, because the compiler can't check either string.
const TGridColumns kColumns[] = {
    {"ColorSchemaS", {"ID", "SchemaName", "MaxColors"}},
    {"CaptionsView", {"ID", "CaptionName", "Caption", "ColorSchemaID"}},
    {"UserView", {"ID", "UserNev", "Rights", "UserGroup", "ExpiredMinutes", "AccessDenied"}},
    {"UserGroupView", {"UserGroup"}},
    {"CommandListView", {"ID", "Name", "SmsCode", "StartTime", "CycleTime", "EventStart"}},
    {"CommandsView", {"ID", "CommandID", "CommandCode", "CommandText", "CommandVar"}},
    {"ReceptView", {"ID", "Recept"}},
    {"ReceptVarView", {"Block", "ValueName", "WordNo"}},
    {"SaveReceptView", {"Nev", "Idopont", "Megjegyzes"}},
    {"SaveReceptVarView", {"Block", "ValueName", "LongName", "AValue"}},
    {"ImageView", {"ID", "FileName", "Directory"}},
    {"ControlsView", {"ID", "MapID", "ControlType", "Caption", "Xpoz", "YPoz", "Width", "Height", "Rights"}},
};

// The search covers all descendants of root, so it reaches grids inside scroll areas and
// splitters, and every view carrying that name is treated. For "ReceptView" the fields passed on
// are ID and Recept.
void applyColumns(QWidget *root, const QString &grid)
{
    for (const TGridColumns &c : kColumns)
        if (grid == QLatin1String(c.Grid))
            for (QTableView *v : root->findChildren<QTableView *>(grid))
                ShowOnlyFields(v, qobject_cast<TDataSetModel *>(v->model()), c.Fields.data(), int(c.Fields.size()));
}

// The IDs of the selected rows of a grid, in the order selected.
QList<int> selectedIDs(QTableView *grid)
{
    QList<int> ids;
    auto *m = qobject_cast<TDataSetModel *>(grid->model());
    // A grid that isn't bound to a data set yet gives an empty list.
    if (!m || !grid->selectionModel())
        return ids;
    TDataSet *ds = m->DataSet();
    const int idField = ds->FieldByName(QStringLiteral("ID"))->Index();
    // selectedRows() reports a row only when all its columns are selected, so this relies on the
    // grid selecting whole rows.
    for (const QModelIndex &i : grid->selectionModel()->selectedRows())
        ids << int(ds->FieldValue(i.row(), idField).toInt());
    return ids;
}

// addWidget() makes the splitter the parent of each box, which is why boxes built with a null
// parent can be passed in. The list order is the order from top to bottom, or from left to right.
QWidget *pageWith(QWidget *parent, std::initializer_list<QWidget *> boxes, Qt::Orientation o = Qt::Vertical)
{
    auto *split = new QSplitter(o, parent);
    for (QWidget *b : boxes)
        split->addWidget(b);
    return split;
}
} // namespace

// --- "Színek" --------------------------------------------------------------------------

TColorsSetPage::TColorsSetPage(TSettingsCommands *commands, TColorSchemaList *list, QWidget *parent)
    : QWidget(parent), commands_(commands), list_(list)
{
    setObjectName(QStringLiteral("ColorsSetPage"));
    auto *lay = new QHBoxLayout(this);
    TGridBox grid = MakeGridBox(this, "ColorSchemaS", QStringLiteral("Színsémák"));
    ColorSchemaS = grid.Grid;
    // The three schema buttons call LoadRow() after their command, so the editors show the row as
    // the command left it.
    NewColorSchemaBtn = AddGridButton(grid, "NewColorSchemaBtn", QStringLiteral("Új szín séma"), [this] {
        commands_->NewColorSchemaBtnClick();
        LoadRow();
    });
    EditColorSchemaBtn = AddGridButton(grid, "EditColorSchemaBtn", QStringLiteral("Módosít"), [this] {
        commands_->EditColorSchemaBtnClick();
        LoadRow();
    });
    DelColorSchemaBtn = AddGridButton(grid, "DelColorSchemaBtn", QStringLiteral("Töröl"), [this] {
        commands_->DelColorSchemaBtnClick();
        LoadRow();
    });
    // The ID is read from the clicked row whichever column was hit, so a double click anywhere in
    // the row works.
    connect(ColorSchemaS, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        auto *m = qobject_cast<TDataSetModel *>(ColorSchemaS->model());
        if (!i.isValid() || !m)
            return;
        TDataSet *ds = m->DataSet();
        commands_->SchemaViewCellDblClick(int(ds->FieldValue(i.row(), ds->FieldByName(QStringLiteral("ID"))->Index()).toInt()));
    });
    lay->addWidget(grid.Box, 1);

    auto *editors = new QVBoxLayout;
    // Fills combos_ in the order ColorEdit() indexes it. The handler has no loading_ test because
    // LoadRow() blocks the combos' signals instead. Without a row editor the change is ignored;
    // otherwise Begin() comes before the new colour is set and the preview is recalculated.
    editors->addLayout(MakeSlotColorEditors(combos_, this, [this](int r, int s, TColor v) {
        if (!edit())
            return;
        edit_->Begin();
        edit_->SetColor(r, s, v);
        Preview->CalcColors();
    }));
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Alapszínek száma a sémában")));
    MaxColors = new QSpinBox;
    MaxColors->setObjectName(QStringLiteral("MaxColors"));
    // The range is set before connecting: it lifts the spin box from its initial 0 to 2, and that
    // valueChanged could otherwise reach LoadRow() while the exchange editors and the preview
    // don't exist yet.
    MaxColors->setRange(2, 10);
    // loading_ tells a value written by LoadRow() from one entered by the user; without the test,
    // showing a row would start an edit on it.
    connect(MaxColors, &QSpinBox::valueChanged, this, [this](int n) {
        if (loading_ || !edit())
            return;
        edit_->Begin();
        edit_->SetMaxColors(n);
        LoadRow();   // the table rule spread the switch points
    });
    countRow->addWidget(MaxColors);
    editors->addLayout(countRow);
    // k counts from 1, while exchanges_ is indexed from 0, so ExchangeEdit(1) is exchanges_[0].
    editors->addWidget(MakeExchangeEditors(exchanges_, this, [this](int k, double v) {
        if (loading_ || !edit())
            return;
        edit_->Begin();
        edit_->SetExchange(k, v);
        Preview->CalcColors();
    }));
    TColorSchemaPreview::Samples samples;
    editors->addWidget(MakeSampleBox(samples));
    Spin = samples.Spin;
    // The preview fetches its colours through this function on demand, so it follows unsaved edits
    // too. While there is no row editor it gets a default TMyColorArray.
    Preview = new TColorSchemaPreview(
        samples, [this](double v) { return edit() ? edit_->PreviewColors(v) : TMyColorArray{}; }, this);
    editors->addStretch();
    lay->addLayout(editors);

    // Has to come after all the widgets are made, since LoadRow() touches the combos, MaxColors,
    // the exchange editors and the preview.
    LoadRow();
    Preview->SetTestValue(33);
}

TColorsSetPage::~TColorsSetPage() = default;

// Returns null until the data module and its schema table exist, so every caller has to test the
// result. The editor is made once and kept, which also keeps the currentChanged connection single.
TColorSchemaEdit *TColorsSetPage::edit()
{
    if (!edit_ && Dm && Dm->ColorSchemaT) {
        edit_ = std::make_unique<TColorSchemaEdit>(*Dm->ColorSchemaT, list_);
        // Moving to another row in the grid refreshes the editors this way. A signal that arrives
        // during LoadRow() is ignored, so the load doesn't re-enter itself.
        connect(Dm->ColorSchemaT, &TDataSet::currentChanged, this, [this] {
            if (!loading_)
                LoadRow();
        });
    }
    return edit_.get();
}

// Copies the current row into the editors, or shows zeros and disables them when there is no row
// to edit.
void TColorsSetPage::LoadRow()
{
    TDataSet *t = Dm ? Dm->ColorSchemaT : nullptr;
    // edit() stands last, so this call creates the editor only after an open table with at least
    // one row has been found.
    const bool row = t && t->Active() && !t->IsEmpty() && edit();
    loading_ = true;
    for (int r = 0; r < schema::kRows; ++r)
        for (int s = 0; s < schema::kSlots; ++s) {
            // The colour handler would otherwise take each SetValue() as a user's change and begin
            // an edit.
            const QSignalBlocker block(ColorEdit(r, s));
            ColorEdit(r, s)->SetValue(row ? edit_->Color(r, s) : 0);
        }
    // The spin box keeps its 2 to 10 range, so a stored 12 would be shown as 10. Its handler
    // returns early because loading_ is set.
    MaxColors->setValue(row ? edit_->MaxColors() : 2);
    for (int k = 1; k <= 8; ++k)
        ExchangeEdit(k)->setValue(row ? edit_->Exchange(k) : 0);
    loading_ = false;
    // Switches the colour combos, the exchange editors and MaxColors together. Spin is a plain
    // QSpinBox other than MaxColors, so it stays as it was, and so do the buttons.
    for (QWidget *w : findChildren<QWidget *>())
        if (w != ColorSchemaS && (qobject_cast<TColorComboBox *>(w) || qobject_cast<QDoubleSpinBox *>(w) || w == MaxColors))
            w->setEnabled(row);
    // Has to follow the loop above, which enabled every slot and would undo the finer choice made
    // here.
    if (row)
        MaxColorsPropertiesEditValueChanged();
    Preview->CalcColors();
}

// Only slots 3 to 10 and switch points 1 to 8 depend on the count. Other slots keep the state
// LoadRow() gave them, and all rows of one slot are switched alike.
void TColorsSetPage::MaxColorsPropertiesEditValueChanged()
{
    const int m = MaxColors->value();
    for (int s = 3; s <= 10; ++s)
        for (int r = 0; r < schema::kRows; ++r)
            ColorEdit(r, s)->setEnabled(ColorSlotEnabled(s, m));
    for (int k = 1; k <= 8; ++k)
        ExchangeEdit(k)->setEnabled(ExchangeEnabled(k, m));
}

void TColorsSetPage::CancelEdit()
{
    TDataSet *t = Dm ? Dm->ColorSchemaT : nullptr;
    // The edit is dropped only while the table is really in Edit or Insert state; in other states
    // Escape merely reads the row again.
    if (t && edit() && (t->State() == DataSetState::Edit || t->State() == DataSetState::Insert))
        edit_->End(false);
    LoadRow();
}

// The page can be built before the data module, so showing it is a further chance to create the
// row editor and pick up data that changed while it was hidden.
void TColorsSetPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    LoadRow();
}

void TColorsSetPage::keyPressEvent(QKeyEvent *e)
{
    // Escape stops here and isn't passed to the base class, so the parent widgets don't get it
    // from this page. Other keys take the usual route.
    if (e->key() == Qt::Key_Escape) {
        CancelEdit();
        return;
    }
    QWidget::keyPressEvent(e);
}

// --- the other pages ---------------------------------------------------------------------

QWidget *MakeCaptionsSetPage(TSettingsCommands *c, QWidget *parent)
{
    // The group box is itself the page, so no wrapper widget is needed.
    TGridBox g = MakeGridBox(parent, "CaptionsView", QStringLiteral("Szöveg sémák"));
    AddGridButton(g, "NewCaptionsBtn", QStringLiteral("Új szöveg séma"), [c] { c->NewCaptionsBtnClick(); });
    AddGridButton(g, "EditCaptionsBtn", QStringLiteral("Módosít"), [c] { c->EditCaptionsBtnClick(); });
    AddGridButton(g, "DelCaptionsBtn", QStringLiteral("Töröl"), [c] { c->DelCaptionsBtnClick(); });
    g.Buttons->addStretch(1);
    return g.Box;
}

QWidget *MakeUsersSetPage(TSettingsCommands *c, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *lay = new QVBoxLayout(page);
    TGridBox users = MakeGridBox(page, "UserView", QStringLiteral("Felhasználók"));
    AddGridButton(users, "NewUserBtn", QStringLiteral("Új Felhasználó"), [c] { c->NewUserBtnClick(); });
    AddGridButton(users, "ModUserBtn", QStringLiteral("Módosít"), [c] { c->ModUserBtnClick(); });
    AddGridButton(users, "UserAccessDeniedBtn", QStringLiteral("Tiltás"), [c] { c->UserAccessDeniedBtnClick(); });
    users.Buttons->addStretch(1);
    TGridBox groups = MakeGridBox(page, "UserGroupView", QStringLiteral("Csoportok"));
    AddGridButton(groups, "NewUserGroupBtn", QStringLiteral("Új csoport"), [c] { c->NewUserGroupBtnClick(); });
    AddGridButton(groups, "ModUserGroupBtn", QStringLiteral("Módosít"), [c] { c->ModUserGroupBtnClick(); });
    groups.Buttons->addStretch(1);
    // Users on the left and groups on the right share one splitter, which fills the page.
    lay->addWidget(pageWith(page, {users.Box, groups.Box}, Qt::Horizontal), 1);
    return page;
}

QWidget *MakeCommandListsSetPage(TSettingsCommands *c, QWidget *parent)
{
    // Both boxes are made without a parent and adopted by the splitter in the last line.
    TGridBox lists = MakeGridBox(nullptr, "CommandListView", QStringLiteral("Parancs listák"));
    AddGridButton(lists, "NewCommandListBtn", QStringLiteral("Új parancs lista"), [c] { c->NewCommandListBtnClick(); });
    AddGridButton(lists, "EditCommandListBtn", QStringLiteral("Módosít"), [c] { c->EditCommandListBtnClick(); });
    AddGridButton(lists, "DelCommandListBtn", QStringLiteral("Töröl"), [c] { c->DelCommandListBtnClick(); });
    lists.Buttons->addStretch(1);
    TGridBox cmds = MakeGridBox(nullptr, "CommandsView", QStringLiteral("Parancsok"));
    AddGridButton(cmds, "NewCommandBtn", QStringLiteral("Új parancs"), [c] { c->NewCommandBtnClick(); });
    AddGridButton(cmds, "EditCommandBtn", QStringLiteral("Módosít"), [c] { c->EditCommandBtnClick(); });
    AddGridButton(cmds, "DelCommandBtn", QStringLiteral("Töröl"), [c] { c->DelCommandBtnClick(); });
    cmds.Buttons->addStretch(1);
    return pageWith(parent, {lists.Box, cmds.Box});
}

QWidget *MakeRecipesSetPage(TRecipes *r, QWidget *parent)
{
    TGridBox defs = MakeGridBox(nullptr, "ReceptView", QStringLiteral("Recept definíciók"));
    AddGridButton(defs, "UjReceptBtn", QStringLiteral("Új recept definícó"), [r] { r->UjReceptBtnClick(); });
    AddGridButton(defs, "EditReceptBtn", QStringLiteral("Javít"), [r] { r->EditReceptBtnClick(); });
    AddGridButton(defs, "DelReceptBtn", QStringLiteral("Töröl"), [r] { r->DelReceptBtnClick(); });
    defs.Buttons->addStretch(1);
    TGridBox vars = MakeGridBox(nullptr, "ReceptVarView", QStringLiteral("Változók"));
    // Several variables can be marked and removed with one click on the delete button.
    vars.Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddGridButton(vars, "UjReceptVarBtn", QStringLiteral("Változó hozzáadás"), [r] { r->UjReceptVarBtnClick(); });
    // The lambda copies just this pointer and reads the selection at click time, not while the
    // page is built.
    QTableView *varGrid = vars.Grid;
    AddGridButton(vars, "DelReceptVarBtn", QStringLiteral("Töröl"),
                  [r, varGrid] { r->DelReceptVarBtnClick(selectedIDs(varGrid)); });
    vars.Buttons->addStretch(1);
    TGridBox sets = MakeGridBox(nullptr, "SaveReceptView", QStringLiteral("Elmentett receptek"));
    AddGridButton(sets, "ReceptMentesBtn", QStringLiteral("Új recept mentés"), [r] { r->ReceptMentesBtnClick(); });
    AddGridButton(sets, "ReceptEditBtn", QStringLiteral("Javít"), [r] { r->ReceptEditBtnClick(); });
    AddGridButton(sets, "DelReceptMentesBtn", QStringLiteral("Töröl"), [r] { r->DelReceptMentesBtnClick(); });
    AddGridButton(sets, "ReceptReloadBtn", QStringLiteral("Visszatöltés a PLC-be"), [r] { r->ReceptReloadBtnClick(); });
    sets.Buttons->addStretch(1);
    TGridBox values = MakeGridBox(nullptr, "SaveReceptVarView", QStringLiteral("Értékek"));
    // Two side-by-side splitters are stacked in a vertical one: definitions and their variables
    // above, saved sets and their values below.
    auto *top = pageWith(nullptr, {defs.Box, vars.Box}, Qt::Horizontal);
    auto *bottom = pageWith(nullptr, {sets.Box, values.Box}, Qt::Horizontal);
    return pageWith(parent, {top, bottom});
}

// The tabs must already be in setPages under their object names, and core must outlive setPages,
// since the callbacks and the destroyed handler use it. The returned pointers stay owned by
// setPages or its destroyed handler, so the caller doesn't delete them.
TInstalledSettings InstallSettingsPages(TMainForm *core, QTabWidget *setPages, QWidget *dialogParent)
{
    TInstalledSettings out;
    auto *recipes = new TRecipes(setPages);
    auto *commands = new TSettingsCommands;
    // TRecipes is a child of setPages and goes with it, while the commands object has no parent
    // and is deleted here. Clearing core->SettingsPages keeps the main window from holding a
    // pointer to the vanished recipes.
    QObject::connect(setPages, &QObject::destroyed, [commands, core] {
        core->SettingsPages = nullptr;
        delete commands;
    });
    out.Recipes = recipes;
    out.Commands = commands;
    // The Host functions read core when they are called, so a later change of rights is seen
    // without installing anything again.
    recipes->Host.Admin100 = [core] { return core->Admin100; };
    recipes->Host.UserOkForComp = [core](const QString &rights) { return core->UserOkForComp(rights, nullptr); };
    recipes->Host.EnterDesign = [core] { core->PostEnterDesign(); };
    recipes->Host.LiveControl = [core](int id) -> QObject * {
        return core->MapScreens ? core->MapScreens->LiveControlByID(id) : nullptr;
    };
    core->SettingsPages = recipes;
    commands->Host.Admin100 = [core] { return core->Admin100; };
    commands->Host.UserRights = [core] { return core->RightsState.R; };
    commands->Host.EnterDesign = [core] { core->PostEnterDesign(); };

    // Looks a tab up by object name, not by its caption or position, so tabs can be reordered or
    // retitled. An unknown name gives nullptr, on which place() does nothing.
    auto host = [setPages](const char *name) -> QWidget * {
        for (int i = 0; i < setPages->count(); ++i)
            if (setPages->widget(i)->objectName() == QLatin1String(name))
                return setPages->widget(i);
        return nullptr;
    };
    auto place = [](QWidget *page, QWidget *content) {
        if (!page)
            return;
        // The tab page is expected to have no layout of its own, because a widget accepts just
        // one.
        auto *lay = new QVBoxLayout(page);
        lay->setContentsMargins(2, 2, 2, 2);
        // scrolled, so the pages do not set the main window's smallest size
        auto *scroll = new QScrollArea(page);
        // The content stretches with the tab and gets scroll bars only when the tab is smaller
        // than its minimum size.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // setWidget() takes ownership, which is why the pages are created with a null parent.
        scroll->setWidget(content);
        lay->addWidget(scroll);
    };
    auto *colors = new TColorsSetPage(commands, core->ColorSchemaList);
    place(host("ColorsTab"), colors);
    commands->Host.ShowColorSchema = [core, colors, dialogParent] {
        auto *form = new TColorSchemaForm(*Dm->ColorSchemaT, core->ColorSchemaList, dialogParent);
        form->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the editors are refreshed when the dialog finishes. With
        // colors as context, nothing is called if the page has gone by then.
        QObject::connect(form, &QDialog::finished, colors, [colors] { colors->LoadRow(); });
        form->open();
    };
    place(host("CaptionsTab"), MakeCaptionsSetPage(commands, nullptr));
    place(host("UserTab"), MakeUsersSetPage(commands, nullptr));
    place(host("CommandListTab"), MakeCommandListsSetPage(commands, nullptr));
    place(host("ReceptTab"), MakeRecipesSetPage(recipes, nullptr));
    // Created before the page, whose constructor connects to its signals.
    out.Pictures = MakePictureLibrary(core, dialogParent, setPages);
    place(host("ImagesTab"), new TPicturesSetPage(out.Pictures));
    // The page change binds the grids by name; the columns follow.
    QWidget *root = setPages;
    // The signal carries the grid's name, so just that grid is treated. When "ImageView" is bound,
    // for example, its fields become ID, FileName and Directory.
    QObject::connect(core, &TMainForm::gridBindingChanged, setPages,
                     [root](const QString &grid) { applyColumns(root, grid); });
    return out;
}

} // namespace tv
