// The block paste dialog's window.
#include "designer/BlockPasteView.h"
#include "app/core/MainForm.h"
#include "app/core/events/EventSettings.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"
#include "database/tables/Rename.h"
#include "designer/actions/Blocks.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tv {

namespace {

// The file's variable columns the grid shows; the editable ones last.
struct TVarColumn { const char *field, *caption; bool editable; };
// A column's position here is its number in the grid: the headings, refreshVars and the edit
// handler all index this table, so reordering it moves them together. The editable mark decides
// whether refreshVars leaves the cell open for typing.
const TVarColumn kVarColumns[] = {
    {"PlcID", "Plc", false},       {"Block", "Block", false},        {"ValueName", "Érték neve", true},
    {"TypeI", "Típus", false},     {"FCode", "Címtér", false},       {"WordNo", "Cím", true},
    {"BitNo", "BitNo", true},      {"Scale", "Skála", true},         {"SaveFlag", "Mentés", false},
    {"LongName", "LongName", true}, {"Expression", "Expression", true},
};

// The address prefix for an FCode, such as %MW for 3. A code without a prefix here is shown as its
// number.
QString spaceName(int fcode)
{
    switch (fcode) {
    case 1: return QStringLiteral("%M");
    case 2: return QStringLiteral("%I");
    case 3: return QStringLiteral("%MW");
    case 4: return QStringLiteral("%IW");
    case 7: return QStringLiteral("%MD");
    case 11: return QStringLiteral("%MF");
    default: return QString::number(fcode);
    }
}

// The cell's item, made when missing; kept otherwise, so that a grid's own
// change signal never sees its item replaced.
QTableWidgetItem *cell(QTableWidget *t, int r, int c, const QString &text)
{
    QTableWidgetItem *item = t->item(r, c);
    if (!item) {
        item = new QTableWidgetItem;
        t->setItem(r, c, item);
    }
    // Setting the text fires the grid's itemChanged, so callers raise filling_ first; otherwise a
    // redraw would be taken for user input.
    item->setText(text);
    return item;
}

// Returns the widget with its own type, so it can be created, named and stored in a member in one
// expression.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// The dialog keeps a reference to the logic, which must therefore outlive it. Widgets are built
// first, then filled from the logic, and their change signals are connected last.
TBlockPasteView::TBlockPasteView(TBlockPaste &logic, QWidget *parent) : QDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("BlockPaste"));
    setWindowTitle(QStringLiteral("Térkép blokk beillesztés"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("A térkép blokkban szereplő változók"), this));
    VarGrid = named(new QTableWidget(this), "VarGrid");
    VarGrid->setColumnCount(int(std::size(kVarColumns)));
    QStringList captions;
    for (const TVarColumn &c : kVarColumns)
        captions << QString::fromUtf8(c.caption);
    VarGrid->setHorizontalHeaderLabels(captions);
    lay->addWidget(VarGrid, 2);

    lay->addWidget(new QLabel(QStringLiteral("Adja meg hogy a blokkban szereplő változók melyik plc-be, milyen blokknéven, "
                                             "melyik címtől kezdve kerüljenek."),
                              this));
    auto *mid = new QHBoxLayout;
    auto *starts = new QFormLayout;
    PlcBox = named(new QComboBox(this), "PlcBox");
    // Each entry carries the PLC's ID as its data, and later lookups go by that ID, not by
    // position or name. Without an open PLC table the list stays empty.
    if (Dm && Dm->PlcT && Dm->PlcT->Active()) {
        const int id = Dm->PlcT->FieldByName(QStringLiteral("ID"))->Index();
        const int name = Dm->PlcT->FieldByName(QStringLiteral("Name"))->Index();
        for (int i = 0; i < Dm->PlcT->RecordCount(); ++i)
            PlcBox->addItem(Dm->PlcT->FieldValue(i, name).toString(), Dm->PlcT->FieldValue(i, id).toQVariant());
    }
    starts->addRow(QStringLiteral("PLC"), PlcBox);
    // Takes the member pointer by reference, since the spin box is created here and must end up in
    // the member.
    auto spin = [&](QSpinBox *&s, const char *name, const char *caption, int min) {
        s = named(new QSpinBox(this), name);
        s->setRange(min, 65535);
        starts->addRow(QString::fromUtf8(caption), s);
    };
    // Only the MW start may be negative; the others begin at 0.
    spin(WordNo, "WordNo", "Kezdő cím (MW?)", -65535);
    spin(MNo, "MNo", "Kezdő cím (M?)", 0);
    spin(INo, "INo", "Kezdő cím (I?)", 0);
    spin(IWNo, "IWNo", "Kezdő cím (IW?)", 0);
    mid->addLayout(starts);
    BlockGrid = named(new QTableWidget(this), "BlockGrid");
    BlockGrid->setColumnCount(2);
    BlockGrid->setHorizontalHeaderLabels({QStringLiteral("Eredeti blokk név"), QStringLiteral("Új blokk név")});
    mid->addWidget(BlockGrid, 1);
    lay->addLayout(mid);

    auto *events = new QGroupBox(QStringLiteral("A változókhoz tartozó események"), this);
    auto *el = new QVBoxLayout(events);
    auto *eb = new QHBoxLayout;
    WithEventExpression = named(new QCheckBox(QStringLiteral("Események betöltése"), events), "WithEventExpression");
    WithEventExpression->setChecked(logic_.WithEventExpression);
    ModEventExpBtn = named(new QPushButton(QStringLiteral("Módosít"), events), "ModEventExpBtn");
    DelEventExpBtn = named(new QPushButton(QStringLiteral("Töröl"), events), "DelEventExpBtn");
    eb->addWidget(WithEventExpression);
    eb->addWidget(ModEventExpBtn);
    eb->addWidget(DelEventExpBtn);
    eb->addStretch(1);
    el->addLayout(eb);
    EventGrid = named(new QTableWidget(events), "EventGrid");
    EventGrid->setColumnCount(6);
    EventGrid->setHorizontalHeaderLabels({QStringLiteral("Betölt"), QStringLiteral("Bekapcsolás feltétel"),
                                          QStringLiteral("Esemény szöveg"), QStringLiteral("Kikapcsolás feltétel"),
                                          QStringLiteral("Kikapcsoláshoz üzenet"), QStringLiteral("Riaszt?")});
    EventGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This stops typing in the cells, but the tick boxes in column 0 still work, as they depend on
    // the item's flags.
    EventGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    el->addWidget(EventGrid);
    lay->addWidget(events, 1);

    Progress = named(new QProgressBar(this), "Progress");
    Progress->hide();
    lay->addWidget(Progress);
    auto *buttons = new QDialogButtonBox(this);
    OkBtn = named(buttons->addButton(QStringLiteral("OKÉ"), QDialogButtonBox::AcceptRole), "OkBtn");
    NoVarsBtn = named(buttons->addButton(QStringLiteral("Új változók nélkül"), QDialogButtonBox::YesRole), "NoVarsBtn");
    NoVarsBtn->setToolTip(QStringLiteral("Felteszi a térkép blokkot változók felvétele nélkül. \nA változókat kézzel kell "
                                         "létrehozni, vagy a kifejezésekben átírni létező változókra."));
    CancelBtn = named(buttons->addButton(QStringLiteral("Mégse"), QDialogButtonBox::RejectRole), "CancelBtn");
    lay->addWidget(buttons);

    // The bar stays hidden until the logic reports a maximum.
    logic_.ProgressMax = [this](int max) {
        Progress->setMaximum(max);
        Progress->show();
    };
    // Capped, because QProgressBar ignores a value above its maximum and the bar would stand
    // still.
    logic_.Progress = [this](int pos) { Progress->setValue(std::min(pos, Progress->maximum())); };
    // The first fill runs before the signals are connected, so it triggers no handler.
    Refresh();

    // The logic takes the new PLC first, then everything is redrawn from it. The filling_ test
    // keeps Refresh's own setCurrentIndex from coming back here.
    connect(PlcBox, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_)
            return;
        logic_.SetPlc(PlcBox->currentData().toInt());
        Refresh();
    });
    // Ties each spin box to the start field it edits, so one handler serves all four.
    const std::pair<QSpinBox *, TStartField> fields[] = {
        {WordNo, TStartField::WordNo}, {MNo, TStartField::MNo}, {INo, TStartField::INo}, {IWNo, TStartField::IWNo}};
    for (const auto &[box, field] : fields)
        connect(box, &QSpinBox::valueChanged, this, [this, f = field](int v) {
            if (filling_)
                return;
            logic_.SetStart(f, v);
            refreshVars();
        });
    // Column 1 holds the new block name. After a refusal the message is shown, and Refresh puts
    // back the name the logic holds.
    connect(BlockGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (filling_ || item->column() != 1)
            return;
        const QString refusal = logic_.SetNewBlock(item->row(), item->text());
        if (!refusal.isEmpty())
            UserPrompt().ShowMessage(refusal);
        Refresh();
    });
    // The column number picks the field to set. The full redraw then shows what the logic kept and
    // recolours rows whose clash has changed.
    connect(VarGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (filling_)
            return;
        const TVarColumn &c = kVarColumns[item->column()];
        logic_.SetVarValue(item->row(), QLatin1String(c.field), item->text());
        Refresh();
    });
    connect(WithEventExpression, &QCheckBox::toggled, this, [this](bool on) { logic_.WithEventExpression = on; });
    // A tick is stored in the event record at once. Records count from 1 and grid rows from 0, so
    // row 0 is record 1.
    connect(EventGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (filling_ || item->column() != 0)
            return;
        TDataSet &e = *logic_.EventExpT;
        e.SetRecNo(item->row() + 1);
        e.Edit();
        e.FieldByName(QStringLiteral("Use"))->SetAsBoolean(item->checkState() == Qt::Checked);
        e.Post();
    });
    connect(ModEventExpBtn, &QPushButton::clicked, this, &TBlockPasteView::ModEventExpBtnClick);
    connect(DelEventExpBtn, &QPushButton::clicked, this, &TBlockPasteView::DelEventExpBtnClick);
    // Finish closes the dialog itself, and only after a successful commit; connecting to accept
    // would close it after a failed one as well.
    connect(OkBtn, &QPushButton::clicked, this, [this] { Finish(true); });
    connect(NoVarsBtn, &QPushButton::clicked, this, [this] { Finish(false); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Redraws every control from the logic. The flag is a plain bool, not a counter, so it is lowered
// before refreshVars and refreshEvents, which raise and lower it themselves; calling them earlier
// would end the protection too soon.
void TBlockPasteView::Refresh()
{
    filling_ = true;
    // An ID that is not in the list gives -1, which leaves the box without a selection.
    PlcBox->setCurrentIndex(PlcBox->findData(logic_.PlcID));
    // The order must match the indexes of logic_.Start: WordNo 0, MNo 1, INo 2, IWNo 3.
    QSpinBox *starts[] = {WordNo, MNo, INo, IWNo};
    for (int i = 0; i < 4; ++i)
        starts[i]->setValue(logic_.Start[i]);
    BlockGrid->setRowCount(int(logic_.Blocks.size()));
    for (int r = 0; r < logic_.Blocks.size(); ++r) {
        QTableWidgetItem *old = cell(BlockGrid, r, 0, logic_.Blocks[r].Block);
        // New items are editable by default, so the original name has to be locked; the new name
        // beside it stays open.
        old->setFlags(old->flags() & ~Qt::ItemIsEditable);
        cell(BlockGrid, r, 1, logic_.Blocks[r].NewBlock);
    }
    filling_ = false;
    refreshVars();
    refreshEvents();
}

// Needs PlcBox to be filled, because the PLC names are taken from its entries. Existing items are
// reused, so colours and flags are set again on each pass.
void TBlockPasteView::refreshVars()
{
    filling_ = true;
    VarGrid->setRowCount(int(logic_.Vars.size()));
    for (int r = 0; r < logic_.Vars.size(); ++r) {
        const TBlockRow &v = logic_.Vars[r];
        // Red with yellow text: a used address; navy with cyan: a used name (it wins).
        const TBlockPaste::TClash clash = logic_.ClashOf(r);
        for (int c = 0; c < int(std::size(kVarColumns)); ++c) {
            const QString field = QLatin1String(kVarColumns[c].field);
            QString text = BlockValue(v, field).toString();
            // Codes are replaced by readable text for display: FCode 3 shows %MW, and a PlcID
            // shows its name or nothing when it is not listed. Both columns are locked, so this
            // text cannot return through the edit handler as a value.
            if (field == QLatin1String("FCode"))
                text = spaceName(text.toInt());
            else if (field == QLatin1String("PlcID"))
                text = PlcBox->itemText(PlcBox->findData(text.toInt()));
            QTableWidgetItem *item = cell(VarGrid, r, c, text);
            if (!kVarColumns[c].editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The empty brush matters: it takes the colour off a reused cell once its clash is
            // gone.
            item->setBackground(clash == TBlockPaste::TClash::Name      ? QBrush(QColor(0, 0, 128))
                                : clash == TBlockPaste::TClash::Address ? QBrush(QColor(255, 0, 0))
                                                                        : QBrush());
            item->setForeground(clash == TBlockPaste::TClash::Name      ? QBrush(QColor(0, 255, 255))
                                : clash == TBlockPaste::TClash::Address ? QBrush(QColor(255, 255, 0))
                                                                        : QBrush());
        }
    }
    filling_ = false;
}

// Draws one grid row for each event record, in record order. The click handlers rely on this when
// they turn a row into a record number.
void TBlockPasteView::refreshEvents()
{
    filling_ = true;
    TDataSet &e = *logic_.EventExpT;
    // A closed dataset gives no rows, so the loop reads no field from it.
    EventGrid->setRowCount(e.Active() ? int(e.RecordCount()) : 0);
    const char *cols[] = {"ExpOn", "StrOn", "ExpOff", "StrOff", "AlarmOn"};
    for (int r = 0; r < EventGrid->rowCount(); ++r) {
        const bool failed = e.FieldValue(r, e.FieldByName(QStringLiteral("Failed"))->Index()).toBool();
        QTableWidgetItem *use = cell(EventGrid, r, 0, QString());
        // The flags are set as a whole, without the editable one: the cell can be ticked but not
        // typed in.
        use->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        use->setCheckState(e.FieldValue(r, e.FieldByName(QStringLiteral("Use"))->Index()).toBool() ? Qt::Checked
                                                                                                       : Qt::Unchecked);
        // Text columns are shifted by one because column 0 holds the tick, so ExpOn stands in
        // column 1 and AlarmOn in column 5.
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem *item =
                cell(EventGrid, r, c + 1, e.FieldValue(r, e.FieldByName(QLatin1String(cols[c]))->Index()).toString());
            // Red: it does not check; change, delete or untick it.
            item->setForeground(failed ? QBrush(QColor(255, 0, 0)) : QBrush());
        }
    }
    filling_ = false;
}

void TBlockPasteView::ModEventExpBtnClick()
{
    const int row = EventGrid->currentRow();
    TDataSet &e = *logic_.EventExpT;
    // The current row is -1 when none is selected. The main form is needed because it provides the
    // event editor.
    if (row < 0 || !MainForm || row >= e.RecordCount())
        return;
    e.SetRecNo(row + 1);
    // The editor answers through a callback, and this dialog may be gone by then. The guarded
    // pointer turns null in that case, and the callback leaves before it uses the logic.
    QPointer<TBlockPasteView> self(this);
    TBlockPaste *logic = &logic_;
    MainForm->EventSettings()->OpenEventExpForm(TEventExpFormMode::Edit, &e, [self, logic, row](bool ok) {
        if (!self || !ok)
            return;
        TDataSet &t = *logic->EventExpT;
        // The record is selected again because the current one may have moved while the editor was
        // open. After the event is marked as edited, all events are checked again and redrawn, so
        // the red text follows the new result.
        t.SetRecNo(row + 1);
        t.Edit();
        t.FieldByName(QStringLiteral("Edited"))->SetAsBoolean(true);
        t.Post();
        logic->CheckEvents();
        self->refreshEvents();
    });
}

void TBlockPasteView::DelEventExpBtnClick()
{
    const int row = EventGrid->currentRow();
    TDataSet &e = *logic_.EventExpT;
    if (row < 0 || row >= e.RecordCount())
        return;
    // The deletion is given just the dataset, so the chosen row must be made the current record
    // first. The redraw afterwards brings rows and record numbers back in line.
    e.SetRecNo(row + 1);
    TorzsDeleteRecord(&e);
    refreshEvents();
}

// Closes with 1 when the variables were added and with 2 when they were left out; Cancel gives 0
// through reject. If the commit fails, the dialog stays open with its entries and only the
// progress bar is hidden.
void TBlockPasteView::Finish(bool withVariables)
{
    if (logic_.Commit(withVariables))
        done(withVariables ? 1 : 2);
    Progress->hide();
}

// Returns at once; the outcome arrives later through the callback as 0, 1 or 2. The dialog deletes
// itself on closing, but the logic belongs to the caller and must live until then. The callback
// may be empty.
void OpenBlockPaste(TBlockPaste &logic, QWidget *parent, std::function<void(int result)> done)
{
    auto *dialog = new TBlockPasteView(logic, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) {
        if (done)
            done(result);
    });
    dialog->open();
}

} // namespace tv
