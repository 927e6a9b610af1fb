/*
 * Builds the label dialog as two tabs, where the general one holds a stack with a settings page
 * for each kind of label. The bound row's ControlType2 decides which page is on top, and
 * selectPage() follows it after each change of the binder. Most editors are bound to their column
 * by AddField(), and several pages use the same Caption column for different things. The tab list
 * is the exception: it is edited in tabs_, filled by Showing(), and goes back to the row only in
 * BeforeUjValues().
 */
#include "designer/LabelFormView.h"

#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "designer/PropertyDialogs.h"
#include "designer/runtime/DialogFields.h"
#include "maps/runtime/MapRuntime.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tv {

using TPage = TLabelForm::TPage;

namespace {
const TFieldSpec &commonSpec(const char *editor) { return FindFieldSpec(TLabelForm::CommonFields(), QString::fromLatin1(editor)); }
} // namespace

TLabelFormView::TLabelFormView(const TPropertyDialogContext &ctx)
    : TPropertyFrame(ctx, TLabelForm::ClassName, TLabelForm::Caption)
{
    TabsW = new QTabWidget(this);
    TabsW->setObjectName(QStringLiteral("PageControl"));
    auto *general = new QWidget(TabsW);
    auto *colors = new QWidget(TabsW);
    TabsW->addTab(general, QStringLiteral("Általános"));
    TabsW->addTab(colors, QStringLiteral("Színek"));

    // --- the mode and its settings page ------------------------------------------------
    auto *gl = new QVBoxLayout(general);
    auto *mode = new QFormLayout;
    AddField(commonSpec("ModeList"), mode);
    gl->addLayout(mode);
    Pages = new QStackedWidget(general);
    Pages->setObjectName(QStringLiteral("SettingsPages"));
    // Each page that PageOf() can return has to be in this list, because selectPage() looks its
    // widget up in pages_ and would get null for one left out.
    for (TPage p : {TPage::SimpleText, TPage::VariableText, TPage::Url, TPage::Events, TPage::TabList, TPage::Recipe,
                    TPage::Pdf, TPage::Clock, TPage::Nothing, TPage::Video}) {
        QWidget *w = page(p, Pages);
        pages_.insert(int(p), w);
        Pages->addWidget(w);
    }
    gl->addWidget(Pages, 1);
    auto *under = new QFormLayout;
    under->addRow(JumpTargetEditor(general));
    under->addRow(QStringLiteral("Súgó"), HintMemo(general));
    AddField(commonSpec("AllPageBox"), under);
    gl->addLayout(under);

    // --- "Színek" ----------------------------------------------------------------------
    auto *cl = new QHBoxLayout(colors);
    auto *c1 = new QVBoxLayout;
    auto *c2 = new QVBoxLayout;
    cl->addLayout(c1, 1);
    cl->addLayout(c2, 1);
    // Adds a titled box of bound fields to a column. If first is given, it becomes the top row, as
    // with the colour schema picker.
    const auto group = [&](QVBoxLayout *col, const QString &title, std::initializer_list<const char *> editors,
                           QWidget *first = nullptr) {
        auto *box = new QGroupBox(title, colors);
        auto *form = new QFormLayout(box);
        if (first)
            form->addRow(QStringLiteral("Színséma"), first);
        for (const char *n : editors)
            AddField(commonSpec(n), form);
        col->addWidget(box);
    };
    group(c1, QStringLiteral("Szín animáció"), {"ColorValueEdit", "ColorMinEdit", "ColorMaxEdit"},
          ColorSchemaPicker(colors));
    group(c1, QStringLiteral("Alap színek"), {"Color1Combo", "Color3Combo", "Color2Combo"});
    group(c1, QStringLiteral("Láthatóság"), {"VisibleEdit", "BlinkEdit", "TransparentBox", "NoFrameBox"});
    group(c2, QStringLiteral("Betűtípus"), {"FontNameCombo", "FontSizeEdit", "BoldBox", "ItalicBox", "RotationBox"});
    group(c2, QStringLiteral("Pozíció és méret"), {"XEdit", "YEdit", "WidthEdit", "HeightEdit"});

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(TabsW);
    lay->addLayout(OkCancel());
    SetTabs(TabsW);
    // Connected once the pages exist. A mode chosen in the dialog changes the bound row, and that
    // brings up its page without further code.
    connect(&Binder, &TRowBinder::changed, this, [this] { selectPage(); });
}

// Adds a bound editor like AddField(), but a choice in the caption schema's box also applies that
// schema. The cast is unchecked, so a field on CaptionSchemaID must be a combo box.
QWidget *TLabelFormView::field(const TFieldSpec &spec, QFormLayout *form)
{
    QWidget *w = AddField(spec, form);
    if (spec.Column == QLatin1String("CaptionSchemaID"))
        connect(static_cast<QComboBox *>(w), &QComboBox::activated, this, [this] { ApplyCaptionSchema(); });
    return w;
}

// Builds one settings page. Several cases take their fields by index from PageFields(), so the
// order of that list is part of the layout: moving or inserting an entry there puts another editor
// in its place here.
QWidget *TLabelFormView::page(TPage p, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("Page%1").arg(int(p)));
    auto *form = new QFormLayout(w);
    const QList<TFieldSpec> &specs = TLabelForm::PageFields(p);
    const auto explain = [&](const QString &text) {
        auto *l = new QLabel(text, w);
        l->setWordWrap(true);
        form->addRow(l);
    };
    switch (p) {
    case TPage::SimpleText:
        field(specs[0], form);
        field(specs[1], form);
        // The alignment buttons are not part of the field list, so they are placed by hand between
        // the second and third field.
        form->addRow(QStringLiteral("Igazítás"), NibbleButtons(w, false, QStringLiteral("SimpleAlign")));
        field(specs[2], form);
        break;
    case TPage::VariableText: {
        field(specs[0], form);
        VariableResult = new QLabel(QStringLiteral("..."), w);
        VariableResult->setObjectName(QStringLiteral("VariableResult"));
        VariableResult->setWordWrap(true);
        form->addRow(VariableResult);
        field(specs[1], form);
        field(specs[2], form);
        form->addRow(QStringLiteral("Igazítás"), NibbleButtons(w, false, QStringLiteral("VariableAlign")));
        // The first three fields are placed above, so the loop begins at index 3.
        for (int i = 3; i < specs.size(); ++i)
            field(specs[i], form);
        // Has to follow field(specs[0]), as it looks the editor up by name.
        wireVariableEdit(specs[0].Editor, VariableResult);
        // Ticking the colour copy takes the variable over at once.
        connect(static_cast<QCheckBox *>(Editor(specs[1].Editor)), &QCheckBox::clicked, this, [this](bool on) {
            // clicked comes only from the user, so showing a row whose box is already ticked
            // copies nothing. Unticking leaves ColorValue as it is.
            if (on)
                Binder.Write(QStringLiteral("ColorValue"), Binder.Value(QStringLiteral("CaptionValue")));
        });
        break;
    }
    case TPage::Events:
        explain(QStringLiteral("A felületen meg fognak jelenni az utolsó események, és a hozzá tartozó időpont."));
        for (const TFieldSpec &s : specs)
            field(s, form);
        break;
    case TPage::TabList: {
        field(specs[0], form);
        auto *row = new QWidget(w);
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        TabGrid = new QTableWidget(0, 2, row);
        TabGrid->setObjectName(QStringLiteral("TabGrid"));
        TabGrid->setHorizontalHeaderLabels({QStringLiteral("Caption"), QStringLiteral("Bitmap")});
        TabGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        TabGrid->setIconSize(QSize(32, 32));
        TabGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
        TabGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        rl->addWidget(TabGrid, 1);
        auto *buttons = new QVBoxLayout;
        const auto button = [&](QPushButton *&b, const char *name, const QString &text, void (TLabelFormView::*slot)()) {
            b = new QPushButton(text, row);
            b->setObjectName(QString::fromLatin1(name));
            buttons->addWidget(b);
            connect(b, &QPushButton::clicked, this, slot);
        };
        button(TabAddBtn, "TabAddBtn", QStringLiteral("+"), &TLabelFormView::TabAddBtnClick);
        button(TabDeleteBtn, "TabDeleteBtn", QStringLiteral("-"), &TLabelFormView::TabDeleteBtnClick);
        button(TabPictureBtn, "TabPictureBtn", QStringLiteral("..."), &TLabelFormView::TabPictureBtnClick);
        buttons->addStretch(1);
        rl->addLayout(buttons);
        form->addRow(row);
        connect(TabGrid, &QTableWidget::cellChanged, this, [this](int r, int c) {
            // fillTabGrid() raises this signal as well; filling_ keeps its redraw from being read
            // back as an edit.
            if (filling_ || r < 0 || r >= tabs_.size())
                return;
            // The column tells the limit: a caption keeps its first 100 characters, a picture name
            // its first 254. The redraw that follows shows what was kept.
            const QString text = TabGrid->item(r, c)->data(Qt::EditRole).toString();
            (c == 0 ? tabs_[r].Caption : tabs_[r].Bitmap) = text.left(c == 0 ? 100 : 254);
            fillTabGrid(r);
        });
        break;
    }
    case TPage::Recipe:
        explain(QStringLiteral("A felületen meg fog jelenni a kiválasztott recept neve és dátuma"));
        field(specs[0], form);
        break;
    case TPage::Pdf: {
        field(specs[0], form);
        PdfBrowseBtn = new QPushButton(QStringLiteral("Tallóz"), w);
        PdfBrowseBtn->setObjectName(QStringLiteral("PdfBrowseBtn"));
        connect(PdfBrowseBtn, &QPushButton::clicked, this, &TLabelFormView::PdfBrowseBtnClick);
        form->addRow(PdfBrowseBtn);
        break;
    }
    case TPage::Clock: {
        // The data module's formats with their descriptions; another format
        // can be typed. Written at once.
        ClockFormatCombo = new QComboBox(w);
        ClockFormatCombo->setObjectName(QStringLiteral("ClockFormatCombo"));
        ClockFormatCombo->setEditable(true);
        // The table is used only if it is already open; otherwise the list stays empty and a
        // format can still be typed.
        if (Dm && Dm->ClockFormatT && Dm->ClockFormatT->Active()) {
            TDataSet &t = *Dm->ClockFormatT;
            const TField *f = t.FindField(QStringLiteral("Format")), *d = t.FindField(QStringLiteral("Description"));
            // Rows are read by index, and nothing is read if either field is missing. An entry
            // shows the format, two spaces and the description, but carries the bare format as its
            // data.
            for (int r = 0; f && d && r < t.RecordCount(); ++r)
                ClockFormatCombo->addItem(t.FieldValue(r, f->Index()).toString() + QStringLiteral("  ") +
                                              t.FieldValue(r, d->Index()).toString(),
                                          t.FieldValue(r, f->Index()).toString());
        }
        connect(ClockFormatCombo, &QComboBox::activated, this, [this](int i) {
            const QString format = ClockFormatCombo->itemData(i).toString();
            Binder.Write(QStringLiteral("Caption"), Variant(format));
            // The box would otherwise show the whole entry with its description, while Caption
            // received only the format.
            ClockFormatCombo->setEditText(format);
        });
        // textEdited reports typing only, so the text that Showing() puts in the box is not
        // written back to the row.
        connect(ClockFormatCombo->lineEdit(), &QLineEdit::textEdited, this,
                [this](const QString &t) { Binder.Write(QStringLiteral("Caption"), Variant(t)); });
        form->addRow(QStringLiteral("Formátum"), ClockFormatCombo);
        break;
    }
    case TPage::Video:
        explain(QStringLiteral("0: pause 1: play/continue 2: restart  3: snapshot"));
        field(specs[0], form);
        field(specs[1], form);
        // The video page has no label for the result, so null is passed.
        wireVariableEdit(specs[0].Editor, nullptr);
        break;
    // These pages need nothing between their fields and take them in list order.
    default:
        for (const TFieldSpec &s : specs)
            field(s, form);
        break;
    }
    return w;
}

// Gives a variable's editor its completer and checks the text at each keystroke, with the outcome
// going to the label if there is one. It reacts to typing only, so the first check of a loaded
// text is made in Showing().
void TLabelFormView::wireVariableEdit(const QString &editor, QLabel *label)
{
    QLineEdit *e = LineEdit(editor);
    VariableCompleter(e);
    connect(e, &QLineEdit::textEdited, this, [this, e, label] {
        CheckEdit(e, label);
        // Taken over while typing: the colour and the pop-up chart follow.
        CopyCaptionValue();
    });
}

TPage TLabelFormView::CurrentPage() const
{
    // Looks the page up by its widget; one that is not in pages_ counts as Nothing.
    return TPage(pages_.key(Pages->currentWidget(), int(TPage::Nothing)));
}

void TLabelFormView::selectPage()
{
    Pages->setCurrentWidget(pages_.value(int(TLabelForm::PageOf(Binder.Value(QStringLiteral("ControlType2"))))));
}

void TLabelFormView::Showing()
{
    // Read for each kind of label, even where Caption holds something else. That does no harm to
    // the row, since BeforeUjValues() writes tabs_ back for the tab list only.
    tabs_ = TLabelForm::ReadTabs(Binder.Text(QStringLiteral("Caption")), Binder.Text(QStringLiteral("Files")));
    fillTabGrid(tabs_.isEmpty() ? -1 : 0);
    selectPage();
    ApplyJumpTarget();
    PressNibbleButtons();
    // The format box is not bound by AddField(), so it has to be filled from Caption by hand.
    if (ClockFormatCombo)
        ClockFormatCombo->setEditText(Binder.Text(QStringLiteral("Caption")));
    // Both variable editors are checked whichever page is on top, so their state is already right
    // when the user switches to the other mode.
    CheckEdit(LineEdit(QStringLiteral("VariableEdit")), VariableResult);
    CheckEdit(LineEdit(QStringLiteral("VideoVariableEdit")));
}

// Rebuilds the grid from tabs_ and makes the given line current; an index outside the list, such
// as -1, selects nothing.
void TLabelFormView::fillTabGrid(int current)
{
    filling_ = true;
    TabGrid->setRowCount(int(tabs_.size()));
    for (int r = 0; r < tabs_.size(); ++r) {
        TabGrid->setItem(r, 0, new QTableWidgetItem(tabs_[r].Caption));
        // A picture that exists is drawn at 32 x 32, else its name.
        auto *pic = new QTableWidgetItem;
        const QString file = tabs_[r].Bitmap;
        // A blank name is not searched for at all and falls through to the text branch, as does a
        // file that is missing or cannot be decoded.
        const QString found = file.trimmed().isEmpty() ? QString() : FindFileNoCase(NormalizeStoredPath(file));
        QImage img;
        if (!found.isEmpty() && img.load(found)) {
            // The proportions are not kept: a picture of 64 x 32 is squeezed into the square.
            pic->setData(Qt::DecorationRole, QPixmap::fromImage(img.scaled(32, 32)));
            pic->setData(Qt::EditRole, file);
            pic->setData(Qt::DisplayRole, QString());
        } else {
            pic->setText(file);
        }
        pic->setData(Qt::UserRole, file);
        TabGrid->setItem(r, 1, pic);
    }
    filling_ = false;
    if (current >= 0 && current < tabs_.size())
        TabGrid->setCurrentCell(current, 0);
}

void TLabelFormView::TabAddBtnClick()
{
    // NewTab() is given the existing tabs. The new one goes to the end and becomes current: with
    // three tabs before, that is index 3.
    tabs_ << TLabelForm::NewTab(tabs_);
    fillTabGrid(int(tabs_.size()) - 1);
}

void TLabelFormView::TabDeleteBtnClick()
{
    const int r = TabGrid->currentRow();
    if (r < 0 || r >= tabs_.size())
        return;
    tabs_.removeAt(r);
    // Keeps the position if a tab follows, else moves to the new last one: deleting row 1 of two
    // gives min(1, 0) = 0, and an emptied list gives -1.
    fillTabGrid(std::min(r, int(tabs_.size()) - 1));
}

void TLabelFormView::TabPictureBtnClick()
{
    const int r = TabGrid->currentRow();
    if (r < 0 || r >= tabs_.size())
        return;
    // The folder of the file the simple text's last line names, else
    // "KÉPEK" of the program folder.
    const QStringList lines = CaptionLines(Binder.Text(QStringLiteral("Caption")));
    const QString start = lines.isEmpty() ? QString() : QFileInfo(NormalizeStoredPath(lines.last())).path();
    QPointer<TLabelFormView> self(this);
    ChoosePicture(start, QString(), [self, r](const QString &file) {
        // The answer comes in a callback, when the dialog may be closed or the list shorter than
        // it was. r was checked against 0 before, so only the upper end is tested again.
        if (!self || r >= self->tabs_.size())
            return;
        // The same limit of 254 characters as for a name typed into the grid.
        self->tabs_[r].Bitmap = file.left(254);
        self->fillTabGrid(r);
    });
}

void TLabelFormView::PdfBrowseBtnClick()
{
    QString file;
    // Cancelling the file dialog leaves Caption as it was.
    if (!UserPrompt().OpenFileName(QString(), TLabelForm::PdfFilter(), file))
        return;
    Binder.Write(QStringLiteral("Caption"), Variant(NormalizeStoredPath(file)));
}

void TLabelFormView::BeforeUjValues()
{
    // Only the value 2, the tab list, may go on. In the other modes Caption holds their own text,
    // format or file, and writing the tabs would overwrite it.
    if (Binder.Value(QStringLiteral("ControlType2")).toInt() != 2 || Binder.Value(QStringLiteral("ControlType2")).isNull())
        return;
    // Both columns are made from the same tabs_ in one go, because ReadTabs() puts the tabs
    // together again from the two.
    Binder.Write(QStringLiteral("Caption"), Variant(TLabelForm::TabCaptions(tabs_)));
    Binder.Write(QStringLiteral("Files"), Variant(TLabelForm::TabFiles(tabs_)));
}

QList<QLineEdit *> TLabelFormView::UjValueEdits()
{
    // Only the variable of the variable text and the video is checked.
    switch (TLabelForm::PageOf(Binder.Value(QStringLiteral("ControlType2")))) {
    case TPage::VariableText: return {LineEdit(QStringLiteral("VariableEdit"))};
    case TPage::Video: return {LineEdit(QStringLiteral("VideoVariableEdit"))};
    default: return {};
    }
}

void RegisterLabelDialog()
{
    RegisterPropertyDialog(TPropertyDialog::Label, [](const TPropertyDialogContext &c, auto done) {
        // A new frame is built for each opening, so no tabs_ or page selection carries over from
        // an earlier one.
        OpenPropertyFrame(new TLabelFormView(c), std::move(done));
    });
}

} // namespace tv
