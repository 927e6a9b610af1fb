/*
 * Builds the settings page that lists the map pages in a grid and edits where the map and chart
 * trees are placed. The constructor only makes and wires the controls; Bind attaches them to the
 * data module when the page is shown. From then on the grid's current row and the record of MapsT
 * follow each other, and edits of the tree settings go through the settings binding or
 * PostSetting. Page commands are passed to the core, and the installer at the end also gives the
 * core its page dialog.
 */
#include "app/ui/MapsSetPage.h"
#include "app/core/MainForm.h"
#include "app/ui/SettingsFieldEdits.h"
#include "database/Dm.h"
#include "database/dataset/DataSetModel.h"
#include "designer/MapFormView.h"
#include "designer/actions/Duplication.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {
// Field names of MapsT that the grid shows; Bind hides the other columns.
const QStringList kColumns = {"MapName", "Tree",   "Color",    "OnlyPopup", "OnlyTreeRoot", "Width", "Height",
                              "X",       "Y",      "MapIndex", "Modal",     "UserGroup",    "Rights"};

// The parent page of a row: shown by name, chosen from TreeMapsQ.
class TTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        // The cell holds the parent's ID. An empty value, or no open data module to ask, gives an
        // empty cell instead of a raw number.
        if (!value.isValid() || value.toString().isEmpty() || !Dm || !Dm->MapsT)
            return QString();
        return Dm->MapsT->Lookup(QStringLiteral("ID"), {Variant(value.toLongLong())}, QStringLiteral("MapName"))
            .toString();
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *c = new QComboBox(parent);
        // The blank first entry carries an invalid value and stands for a page without a parent.
        c->addItem(QString(), QVariant());
        // Runs before TreeMapsQ is read, so the list is filled from the query as this call leaves
        // it. It is the same call that a change of row makes.
        if (MainForm)
            MainForm->MapsViewFocusedRecordChanged();
        // Column 0 of the query is the ID and column 1 the name. The ID is stored as qlonglong,
        // the type setEditorData searches with.
        if (Dm && Dm->TreeMapsQ && Dm->TreeMapsQ->Active())
            for (int i = 0; i < Dm->TreeMapsQ->RecordCount(); ++i)
                c->addItem(Dm->TreeMapsQ->FieldValue(i, 1).toString(), QVariant::fromValue<qlonglong>(Dm->TreeMapsQ->FieldValue(i, 0).toInt()));
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *c = static_cast<QComboBox *>(editor);
        const QVariant v = index.data(Qt::EditRole);
        // findData gives -1 for an ID missing from the list, and the max turns that into 0, the
        // blank entry.
        c->setCurrentIndex(v.toString().isEmpty() ? 0 : std::max(0, c->findData(v.toLongLong())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The stored ID is written, not the text; the blank entry writes an invalid value.
        model->setData(index, static_cast<QComboBox *>(editor)->currentData(), Qt::EditRole);
    }
};

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QComboBox *treeSelector(QWidget *parent, const char *name, bool chart)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems({QStringLiteral("Nincs térkép fa"), QStringLiteral("Balra igazítva."),
                 chart ? QStringLiteral("Megadott helyen") : QStringLiteral("Megadott helyen.")});
    return c;
}

// Reads an integer field of the settings record. Without a data module, an open table or a record
// it gives 0, so callers cannot tell that from a stored 0.
int settingInt(const char *field)
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return 0;
    return int(Dm->SettingsT->FieldByName(QLatin1String(field))->AsInteger());
}
} // namespace

// The controls get their values in Bind, not here, so the page can be built before the data module
// exists.
TMapsSetPage::TMapsSetPage(TMainForm *core, QWidget *parent)
    : QWidget(parent), core_(core), binding_(new TSettingsBinding(this))
{
    setObjectName(QStringLiteral("MapsSetPage"));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    NewPageBtn = button(this, "NewPageBtn", QStringLiteral("Új oldal"));
    ModPageBtn = button(this, "ModPageBtn", QStringLiteral("Módosít"));
    DelPageBtn = button(this, "DelPageBtn", QStringLiteral("Töröl"));
    UpPageBtn = button(this, "UpPageBtn", QStringLiteral("Feljebb"));
    DownPageBtn = button(this, "DownPageBtn", QStringLiteral("Lejjebb"));
    for (QPushButton *b : {NewPageBtn, ModPageBtn, DelPageBtn, UpPageBtn, DownPageBtn})
        bar->addWidget(b);
    bar->addStretch(1);
    // Controls lying exactly on an equal control of the same map.
    FindSameControlBtn = button(this, "FindSameControlBtn", QStringLiteral("Egyezőt keres"));
    DelSameControlBtn = button(this, "DelSameControlBtn", QStringLiteral("Egyező törlés"));
    bar->addWidget(FindSameControlBtn);
    bar->addWidget(DelSameControlBtn);
    lay->addLayout(bar);
    MapsView = new QTableView(this);
    MapsView->setObjectName(QStringLiteral("MapsView"));
    MapsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    MapsView->setSelectionMode(QAbstractItemView::SingleSelection);
    MapsView->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(MapsView, 1);

    auto *trees = new QHBoxLayout;
    // Builds one tree group and fills the caller's member pointers through the references. The
    // field names come from a prefix: p + "Left" is "TreeLeft" for the map tree and "GrafTreeLeft"
    // for the chart tree. The object names differ from them, for example MapsTreeX for the field
    // TreeLeft.
    auto treeBox = [&](const QString &title, bool chart, QComboBox *&v, QSpinBox *&x, QSpinBox *&y, QSpinBox *&w,
                       QSpinBox *&h, QCheckBox *&sizing) {
        auto *g = new QGroupBox(title, this);
        auto *f = new QFormLayout(g);
        const QString p = chart ? QStringLiteral("GrafTree") : QStringLiteral("Tree");
        v = treeSelector(g, chart ? "GrafTreeV" : "MapsTreeV", chart);
        f->addRow(QStringLiteral("Fa"), v);
        x = binding_->Spin(g, p + QStringLiteral("Left"), 0, 10000);
        y = binding_->Spin(g, p + QStringLiteral("Top"), 0, 10000);
        w = binding_->Spin(g, p + QStringLiteral("Width"), 0, 10000);
        h = binding_->Spin(g, p + QStringLiteral("Height"), 0, 10000);
        x->setObjectName(chart ? QStringLiteral("GrafTreeX") : QStringLiteral("MapsTreeX"));
        y->setObjectName(chart ? QStringLiteral("GrafTreeY") : QStringLiteral("MapsTreeY"));
        w->setObjectName(chart ? QStringLiteral("GrafTreeW") : QStringLiteral("MapsTreeW"));
        h->setObjectName(chart ? QStringLiteral("GrafTreeH") : QStringLiteral("MapsTreeH"));
        f->addRow(QStringLiteral("X"), x);
        f->addRow(QStringLiteral("Y"), y);
        f->addRow(QStringLiteral("Szélesség"), w);
        f->addRow(QStringLiteral("Magasság"), h);
        sizing = binding_->Check(g, p + QStringLiteral("Sizing"), QStringLiteral("Átméreteződő (Egérre nagy )"));
        sizing->setObjectName(chart ? QStringLiteral("GrafTreeSizing") : QStringLiteral("MapsTreeSizing"));
        f->addRow(sizing);
        trees->addWidget(g);
        return g;
    };
    treeBox(QStringLiteral("Térkép fa"), false, MapsTreeV, MapsTreeX, MapsTreeY, MapsTreeW, MapsTreeH, MapsTreeSizing);
    QGroupBox *chartBox =
        treeBox(QStringLiteral("Grafikon fa"), true, GrafTreeV, GrafTreeX, GrafTreeY, GrafTreeW, GrafTreeH, GrafTreeSizing);
    GrafTreeEqualMap = binding_->Check(chartBox, QStringLiteral("GrafTreeEqualMap"),
                                       QStringLiteral("Megegyezik a térképével"));
    GrafikonTreeFontBtn = button(chartBox, "GrafikonTreeFontBtn", QStringLiteral("Betű"));
    // The cast holds because treeBox gave this group a QFormLayout.
    static_cast<QFormLayout *>(chartBox->layout())->addRow(GrafTreeEqualMap);
    static_cast<QFormLayout *>(chartBox->layout())->addRow(GrafikonTreeFontBtn);
    trees->addStretch(1);
    lay->addLayout(trees);

    // After each of the five page commands the grid's selection is set again from the record the
    // core left current.
    connect(NewPageBtn, &QPushButton::clicked, this, [this] { core_->NewPageBtnClick(); selectCurrentRow(); });
    connect(ModPageBtn, &QPushButton::clicked, this, [this] { core_->ModPageBtnClick(); selectCurrentRow(); });
    connect(DelPageBtn, &QPushButton::clicked, this, [this] { core_->DelPageBtnClick(); selectCurrentRow(); });
    connect(UpPageBtn, &QPushButton::clicked, this, [this] { core_->UpPageBtnClick(); selectCurrentRow(); });
    connect(DownPageBtn, &QPushButton::clicked, this, [this] { core_->DownPageBtnClick(); selectCurrentRow(); });
    connect(FindSameControlBtn, &QPushButton::clicked, this, [] { FindSameControlBtnClick(); });
    connect(DelSameControlBtn, &QPushButton::clicked, this, [] { DelSameControlBtnClick(); });
    // The lambda keeps the field pointer itself, so only string literals may be passed.
    auto selector = [this](QComboBox *c, const char *field) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, field](int i) {
            // Posts only a real change: an index equal to the stored value, or -1 for no entry,
            // writes nothing. The enabling is worked out again in each case.
            if (i >= 0 && settingInt(field) != i)
                PostSetting(QLatin1String(field), i);
            UpdateTreeControls();
        });
    };
    selector(MapsTreeV, "Tree");
    selector(GrafTreeV, "GrafTree");
    binding_->Changed = [this](const QString &field) {
        if (field == QLatin1String("GrafTreeEqualMap") && Dm && Dm->SettingsT && GrafTreeEqualMap->isChecked()) {
            // The core's handler runs between Edit and Post, so whatever it writes to the settings
            // record is stored in one go. Only ticking the box does this; clearing it leaves the
            // fields as they are.
            Dm->SettingsT->Edit();
            core_->GrafTreeEqualMapPropertiesChange();
            Dm->SettingsT->Post();
            binding_->Refresh();
            // The selector is not part of the binding, so Refresh does not move it. It is set by
            // hand, with its signal blocked to keep the handler from running again.
            QSignalBlocker b(GrafTreeV);
            GrafTreeV->setCurrentIndex(settingInt("GrafTree"));
        }
        if (field == QLatin1String("TreeSizing") || field == QLatin1String("GrafTreeSizing"))
            treeSizingChanged();
        UpdateTreeControls();
    };
}

void TMapsSetPage::treeSizingChanged()
{
    // A sizing tree waits 30 pixels high for the mouse; without sizing it
    // gets back the height it had before.
    const bool sizing = Dm && Dm->SettingsT && Dm->SettingsT->Active() && !Dm->SettingsT->IsEmpty() &&
                        Dm->SettingsT->FieldByName(QStringLiteral("TreeSizing"))->AsBoolean();
    // With a height of 400, ticking keeps 400 and posts 30; unticking finds 30 and posts 400
    // again. If sizing was already on when the page was made, nothing was kept: unticking then
    // leaves the height at 30.
    const int height = settingInt("TreeHeight");
    // A height that is already 30 is not kept. Otherwise a second call with sizing on, such as
    // after the chart tree's box, would overwrite the kept 400 with 30.
    if (sizing && height != kSizingTreeHeight)
        keptTreeHeight_ = height;
    const int wanted = sizing ? kSizingTreeHeight : (keptTreeHeight_ > 0 ? keptTreeHeight_ : height);
    if (wanted != height)
        PostSetting(QStringLiteral("TreeHeight"), wanted);
    binding_->Refresh();
}

void TMapsSetPage::showEvent(QShowEvent *e)
{
    Bind();
    QWidget::showEvent(e);
}

// Runs at every show: the grid is attached once, the settings are read again each time. If the
// data module is not there yet it returns before setting bound_, so the next show tries again.
void TMapsSetPage::Bind()
{
    if (!Dm || !Dm->MapsT)
        return;
    if (!bound_) {
        bound_ = true;
        auto *model = new TDataSetModel(Dm->MapsT, MapsView);
        MapsView->setModel(model);
        for (int c = 0; c < model->columnCount(); ++c) {
            // Model columns and dataset fields are numbered separately; FieldIndex leads from one
            // to the other.
            const QString name = Dm->MapsT->Fields(model->FieldIndex(c))->FieldName();
            const int order = int(kColumns.indexOf(name));
            MapsView->setColumnHidden(c, order < 0);
            if (name == QLatin1String("Tree"))
                MapsView->setItemDelegateForColumn(c, new TTreeDelegate(MapsView));
        }
        // Must come after setModel, which gives the view a new selection model; a connection made
        // earlier would hang on the old one.
        connect(MapsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &cur) {
                    TDataSet *ds = Dm ? Dm->MapsT : nullptr;
                    // Rows count from 0 and records from 1, so row 4 is record 5. The comparison
                    // stops the dataset from being moved again when the selection was itself set
                    // from its record.
                    if (cur.isValid() && ds && ds->Active() && ds->RecNo() != cur.row() + 1)
                        ds->SetRecNo(cur.row() + 1);
                    core_->MapsViewFocusedRecordChanged();
                });
    }
    binding_->Refresh();
    {
        // Loading the stored values must not look like a user's choice, so both selectors are
        // silent here; UpdateTreeControls is called once afterwards instead.
        QSignalBlocker a(MapsTreeV), b(GrafTreeV);
        MapsTreeV->setCurrentIndex(settingInt("Tree"));
        GrafTreeV->setCurrentIndex(settingInt("GrafTree"));
    }
    UpdateTreeControls();
    selectCurrentRow();
}

// The opposite direction to the row handler: record 5 selects row 4. Without a model or records
// there is nothing to select.
void TMapsSetPage::selectCurrentRow()
{
    if (!MapsView->model() || !Dm || !Dm->MapsT || Dm->MapsT->IsEmpty())
        return;
    MapsView->selectRow(Dm->MapsT->RecNo() - 1);
}

void TMapsSetPage::UpdateTreeControls()
{
    // The core decides from the selector's index which of the four fields may be edited; here the
    // answer is only applied to the spin boxes.
    const TTreeSpins m = core_->MapsTreeVClick(MapsTreeV->currentIndex());
    // The parent page column means something only while a map tree is shown.
    if (auto *model = qobject_cast<TDataSetModel *>(MapsView->model()))
        for (int c = 0; c < model->columnCount(); ++c)
            if (Dm->MapsT->Fields(model->FieldIndex(c))->FieldName() == QLatin1String("Tree"))
                MapsView->setColumnHidden(c, MapsTreeV->currentIndex() != 1 && MapsTreeV->currentIndex() != 2);
    MapsTreeX->setEnabled(m.X);
    MapsTreeY->setEnabled(m.Y);
    MapsTreeW->setEnabled(m.W);
    MapsTreeH->setEnabled(m.H);
    // While the chart tree equals the map tree, its own controls are all off, whatever the core
    // answered for its selector. Only the box that ends this state stays usable.
    const bool own = !GrafTreeEqualMap->isChecked();
    const TTreeSpins g = core_->GrafTreeVClick(GrafTreeV->currentIndex());
    GrafTreeX->setEnabled(own && g.X);
    GrafTreeY->setEnabled(own && g.Y);
    GrafTreeW->setEnabled(own && g.W);
    GrafTreeH->setEnabled(own && g.H);
    GrafTreeV->setEnabled(own);
    GrafTreeSizing->setEnabled(own);
    GrafikonTreeFontBtn->setEnabled(own);
}

void InstallMapsSetPage(TMainForm *core, QWidget *terkepSetTab, QWidget *dialogParent)
{
    auto *lay = terkepSetTab->layout() ? terkepSetTab->layout() : new QVBoxLayout(terkepSetTab);
    // Scrolled, so the page never sets the main window's smallest size.
    auto *scroll = new QScrollArea(terkepSetTab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new TMapsSetPage(core, scroll));
    lay->addWidget(scroll);
    // Core and dialogParent are copied into the hook, so both must live as long as the hook can be
    // called.
    core->ShowMapForm = [core, dialogParent](TDataSet &maps, std::function<void(bool)> done) {
        auto *dialog = new TMapFormView(maps, dialogParent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->Help = [core](const QString &keyword) { core->HH(keyword); };
        // The caller gets its answer here, after open() has long returned. An empty done is
        // allowed and ignored.
        QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int r) {
            if (done)
                done(r == QDialog::Accepted);
        });
        dialog->open();
    };
}

} // namespace tv
