/*
 * Builds a button's settings dialog in one constructor and ties its editors to the row held by
 * Binder. The click operation picks the visible page through SelectPage, so the pages have to be
 * added in the order of TButtonForm::Page. Several pages edit the same header and picture list,
 * each with an editor of its own name made from a shared field spec. The picture methods commit
 * the open editors, rewrite lines of the Files text through Binder and then redraw the previews.
 * Showing completes the lists and variable checks when the dialog appears, and BeforeUjValues
 * gives the variable notice and clears variable columns the operation does not keep.
 */
#include "designer/ButtonFormView.h"

#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv {

namespace {
using Page = TButtonForm::Page;

// The layout is installed on w by its constructor, so w must not have a layout yet and later owns
// this one.
QFormLayout *formOn(QWidget *w)
{
    auto *f = new QFormLayout(w);
    f->setContentsMargins(4, 4, 4, 4);
    return f;
}

// Pages without a preview pass null and are skipped. An empty path, a file that is not found and
// an image that does not load all end in an empty icon, so an old picture never stays on the
// button after its line was removed.
void setPreview(QToolButton *b, const QString &file)
{
    if (!b)
        return;
    // Stored paths are normalized and looked up without regard to letter case, so a name saved
    // with other capitals still finds its file.
    const QString found = file.isEmpty() ? QString() : FindFileNoCase(NormalizeStoredPath(file));
    const QPixmap pm = found.isEmpty() ? QPixmap() : QPixmap(found);
    b->setIcon(pm.isNull() ? QIcon() : QIcon(pm));
    b->setIconSize(QSize(48, 48));
}
} // namespace

TButtonFormView::TButtonFormView(const TPropertyDialogContext &ctx)
    : TPropertyFrame(ctx, QStringLiteral("TButtonForm"), QStringLiteral("Gomb adatok"))
{
    // Field specs by editor name. The lambdas below look editors up here, so a misspelt name would
    // give a default spec rather than an error.
    QHash<QString, TFieldSpec> spec;
    for (const TFieldSpec &s : TButtonForm::Fields())
        spec.insert(s.Editor, s);
    auto *main = new QVBoxLayout(this);
    TabsW = new QTabWidget(this);
    TabsW->setObjectName(QStringLiteral("ButtonTabs"));
    main->addWidget(TabsW, 1);

    auto *work = new QWidget;
    work->setObjectName(QStringLiteral("WorkTab"));
    auto *wl = new QVBoxLayout(work);
    auto *top = new QWidget(work);
    AddField(spec["OperationList"], formOn(top));
    wl->addWidget(top);
    // activated fires only for a choice by the user, not when the program sets the combo.
    // SelectPage reads the Binder and not the combo, so the field's own write has to come before
    // this slot.
    connect(static_cast<QComboBox *>(Editor(QStringLiteral("OperationList"))), &QComboBox::activated, this,
            [this] { SelectPage(); });
    Pages = new QStackedWidget(work);
    Pages->setObjectName(QStringLiteral("ButtonPages"));
    wl->addWidget(Pages, 1);

    // Set by the first variable edit that page() meets, which is ControlVarEdit because the
    // control page is built first. The labels of the later variable edits go to MirrorLabels.
    QLabel *firstLabel = nullptr;
    // Adds one page holding the named editors and returns its layout, so the caller can append
    // more rows. The call order below is the page index: control is 0, radio 1, map 2 and so on to
    // popup at 11. A new page must go in at the place its enum value has.
    auto page = [&](const QStringList &editors) {
        auto *w = new QWidget;
        QFormLayout *f = formOn(w);
        for (const QString &n : editors) {
            QWidget *ed = AddField(spec[n], f);
            // The name ending decides the extra wiring: PopupVarEdit gets completion, the builder
            // and a result label, while PopupFejlecEdit stays a plain field.
            if (n.endsWith(QLatin1String("VarEdit"))) {
                auto *e = static_cast<QLineEdit *>(ed);
                VariableCompleter(e);
                // Only-one mode in the builder for the variable edits.
                auto *box = qobject_cast<TExpressionEdit *>(e->parentWidget());
                // Drops the connections of this signal to the dialog that were made before.
                // Without it one click on the builder button could open the builder twice, once in
                // each mode.
                disconnect(box, &TExpressionEdit::builderRequested, this, nullptr);
                // Name and specs are captured by value, since both are locals of the constructor
                // and the slot runs long after it has ended.
                connect(box, &TExpressionEdit::builderRequested, this, [this, n, spec] { OpenBuilder(spec[n], true); });
                auto *label = new QLabel(QStringLiteral("..."), w);
                label->setObjectName(n + QStringLiteral("Result"));
                f->addRow(label);
                if (!firstLabel)
                    firstLabel = label;
                else
                    MirrorLabels << label;
            }
        }
        Pages->addWidget(w);
        return f;
    };
    // Adds a picture button with its preview beside it. The preview pointer is handed out only
    // when the caller asks for it; the other previews are created but ShowPreviews does not reach
    // them.
    auto pictureRow = [this](QFormLayout *f, const QString &btnName, const QString &text, QToolButton **preview) {
        auto *b = new QPushButton(text, f->parentWidget());
        b->setObjectName(btnName);
        auto *pv = new QToolButton(f->parentWidget());
        pv->setObjectName(btnName + QStringLiteral("Preview"));
        f->addRow(b, pv);
        if (preview)
            *preview = pv;
        return b;
    };
    // Control button (0, 2)
    QFormLayout *control = page({"ControlVarEdit", "ControlReadOnlyCheck", "ControlToColorCheck", "LayoutList",
                                 "ControlCaptionMemo", "ControlSchemaLookUp", "ControlFilesMemo"});
    auto *addPic = new QPushButton(QStringLiteral("Kép hozzáad"), control->parentWidget());
    addPic->setObjectName(QStringLiteral("AddPictureBtn"));
    control->addRow(addPic);
    connect(addPic, &QPushButton::clicked, this, &TButtonFormView::AddPicture);
    // Radio-style button (5)
    QFormLayout *radio = page({"RadioVarEdit", "RadioFejlecEdit", "RadioValueEdit", "RadioReadOnlyCheck",
                               "RadioToColorCheck", "RadioFilesMemo"});
    connect(pictureRow(radio, QStringLiteral("ReplacePictureBtn"), QStringLiteral("Kép csere"), &NormalPreview),
            &QPushButton::clicked, this, [this] { ReplacePicture(1); });
    connect(pictureRow(radio, QStringLiteral("PressedPictureBtn"), QStringLiteral("Benyomott kép csere"),
                       &PressedPreview),
            &QPushButton::clicked, this, [this] { ReplacePicture(2); });
    // The pages with a caption, one target and a picture.
    auto simple = [&](const QStringList &editors, const QString &btn, QToolButton **preview = nullptr) {
        // The copied specs are already in place here, because the copy() calls in the argument
        // list run before page() looks the names up.
        QFormLayout *f = page(QStringList{} << editors);
        connect(pictureRow(f, btn, QStringLiteral("Kép hozzáadása"), preview), &QPushButton::clicked, this,
                [this] { ReplacePicture(1); });
    };
    // Each page gets its own copy of the shared caption and picture editors.
    auto copy = [&](const char *base, const QString &name) {
        TFieldSpec s = spec[QString::fromLatin1(base)];
        s.Editor = name;
        spec.insert(name, s);
        return name;
    };
    simple({copy("FejlecEdit", "MapFejlecEdit"), "MapLookUp", copy("PictureFilesMemo", "MapFilesMemo")},
           QStringLiteral("MapPictureBtn"));
    simple({copy("FejlecEdit", "ChartFejlecEdit"), "ChartLookUp", copy("PictureFilesMemo", "ChartFilesMemo")},
           QStringLiteral("ChartPictureBtn"));
    simple({copy("FejlecEdit", "UrlFejlecEdit"), "UrlCaptionMemo", copy("PictureFilesMemo", "UrlFilesMemo")},
           QStringLiteral("UrlPictureBtn"));
    simple({copy("FejlecEdit", "InfoFejlecEdit"), "InfoCaptionMemo", "InfoSchemaLookUp",
            copy("PictureFilesMemo", "InfoFilesMemo")},
           QStringLiteral("InfoPictureBtn"), &InfoPreview);
    page({"CheckFejlecEdit", "CheckVarEdit", "CheckReadOnlyCheck"});
    page({"GroupFejlecEdit", "GroupVarEdit", "GroupReadOnlyCheck", "GroupSchemaLookUp", "GroupCaptionMemo"});
    simple({copy("FejlecEdit", "RecipeFejlecEdit"), "RecipeLookUp", "SavedRecipeLookUp",
            copy("PictureFilesMemo", "RecipeFilesMemo")},
           QStringLiteral("RecipePictureBtn"));
    simple({copy("FejlecEdit", "FormFejlecEdit"), "FormLookUp", copy("PictureFilesMemo", "FormFilesMemo")},
           QStringLiteral("FormPictureBtn"));
    simple({copy("FejlecEdit", "AlarmFejlecEdit"), copy("PictureFilesMemo", "AlarmFilesMemo")},
           QStringLiteral("AlarmPictureBtn"));
    simple({copy("FejlecEdit", "PopupFejlecEdit"), "PopupVarEdit", copy("PictureFilesMemo", "PopupFilesMemo")},
           QStringLiteral("PopupPictureBtn"));
    // The label of ControlVarEdit becomes the main result label, which Showing passes to its
    // checks.
    ResultLabel = firstLabel;
    TabsW->addTab(work, QStringLiteral("Működés"));

    // Step 4: the control page's variable taken over; its "copy" box.
    connect(LineEdit(QStringLiteral("ControlVarEdit")), &QLineEdit::editingFinished, this, [this] { CopyCaptionValue(); });
    // clicked, unlike toggled, stays silent when the box is set by the program, so refilling the
    // editors does not copy the caption value again.
    connect(static_cast<QAbstractButton *>(Editor(QStringLiteral("ControlToColorCheck"))), &QAbstractButton::clicked,
            this, [this] { CopyCaptionValue(); });
    for (const char *n : {"ControlSchemaLookUp", "InfoSchemaLookUp", "GroupSchemaLookUp"})
        connect(static_cast<QComboBox *>(Editor(QString::fromLatin1(n))), &QComboBox::activated, this,
                [this] { ApplyCaptionSchema(); });
    connect(static_cast<QComboBox *>(Editor(QStringLiteral("RecipeLookUp"))), &QComboBox::activated, this,
            [this] { FillSavedRecipes(); });

    // --- "Színek" ---
    auto *colours = new QWidget;
    colours->setObjectName(QStringLiteral("ColorsTab"));
    auto *cl = new QVBoxLayout(colours);
    auto group = [&](const QString &title, const QStringList &editors) {
        auto *g = new QGroupBox(title, colours);
        QFormLayout *f = formOn(g);
        for (const QString &n : editors)
            AddField(spec[n], f);
        cl->addWidget(g);
        return f;
    };
    group(QStringLiteral("Láthatóság"), {"VisibleEdit", "BlinkEdit", "TransparentCheck"});
    group(QStringLiteral("Betűtípus"), {"FontNameCombo", "FontSizeEdit", "BoldCheck", "ItalicCheck", "VerticalCheck"});
    group(QStringLiteral("Alap színek"), {"Color1Combo", "Color3Combo", "Color2Combo"});
    // The group starts empty so that the schema picker stands above the three value edits.
    QFormLayout *anim = group(QStringLiteral("Szín animáció"), {});
    anim->addRow(ColorSchemaPicker(anim->parentWidget()));
    for (const char *n : {"ColorValueEdit", "ColorMinEdit", "ColorMaxEdit"})
        AddField(spec[QString::fromLatin1(n)], anim);
    group(QStringLiteral("Pozíció és méret"), {"XEdit", "YEdit", "WidthEdit", "HeightEdit"});
    TabsW->addTab(colours, QStringLiteral("Színek"));
    SetTabs(TabsW);

    // Below the tabs, for every operation.
    auto *below = new QWidget(this);
    QFormLayout *bf = formOn(below);
    for (const char *n : {"BtnFejlecEdit", "Font2SizeEdit", "RightsEdit"})
        AddField(spec[QString::fromLatin1(n)], bf);
    bf->addRow(QStringLiteral("Súgó"), HintMemo(below));
    AddField(spec["AllPageCheck"], bf);
    main->addWidget(below);
    main->addLayout(OkCancel());
    // Both calls need everything above: the pages must exist before one can be selected, and the
    // preview pointers must be set before they are drawn.
    SelectPage();
    ShowPreviews();
}

// The enum value is used directly as the index in the stack. An index without a page would leave
// the present page showing.
void TButtonFormView::SelectPage() { Pages->setCurrentIndex(int(TButtonForm::PageOf(Binder.Value(QStringLiteral("ClickOperation"))))); }

void TButtonFormView::ShowPreviews()
{
    // value() returns an empty string past the end, so a list with one picture fills the normal
    // and info previews and clears the pressed one.
    const QStringList lines = TButtonForm::PictureLines(Binder.Text(QStringLiteral("Files")));
    setPreview(NormalPreview, lines.value(0));
    setPreview(InfoPreview, lines.value(0));
    setPreview(PressedPreview, lines.value(1));
}

void TButtonFormView::AddPicture()
{
    // Text still being typed in a memo must reach the Binder first, or the list read next would
    // lack it.
    CommitEditors();
    const QStringList lines = TButtonForm::PictureLines(Binder.Text(QStringLiteral("Files")));
    const QString last = lines.isEmpty() ? QString() : NormalizeStoredPath(lines.back());
    // Empty: "KÉPEK"; else the folder of the last picture, its name proposed.
    const QString folder = last.isEmpty() ? QString() : QFileInfo(last).path();
    ChoosePicture(folder, last.isEmpty() ? QString() : QFileInfo(last).fileName(), [this](const QString &file) {
        // Files is read again at the moment of the choice, so the new line joins the list as it is
        // then and not as it was when the chooser opened.
        Binder.Write(QStringLiteral("Files"),
                     Variant(TButtonForm::AddPictureLine(Binder.Text(QStringLiteral("Files")), file)));
        ShowPreviews();
    });
}

// line counts from 1: 1 is the normal picture, at index 0 of the list, and 2 the pressed one, at
// index 1. With a missing line the chooser gets an empty folder, and SetPictureLine receives the
// number as it is.
void TButtonFormView::ReplacePicture(int line)
{
    CommitEditors();
    const QStringList lines = TButtonForm::PictureLines(Binder.Text(QStringLiteral("Files")));
    const QString current = lines.value(line - 1);
    const QString folder = current.isEmpty() ? QString() : QFileInfo(NormalizeStoredPath(current)).path();
    ChoosePicture(folder, QString(), [this, line](const QString &file) {
        Binder.Write(QStringLiteral("Files"),
                     Variant(TButtonForm::SetPictureLine(Binder.Text(QStringLiteral("Files")), line, file)));
        ShowPreviews();
    });
}

void TButtonFormView::FillSavedRecipes()
{
    // The recipe table stands on the chosen definition; its saved recipes follow.
    const Variant id = Binder.Value(QStringLiteral("ReceptID"));
    auto *saved = static_cast<QComboBox *>(Editor(QStringLiteral("SavedRecipeLookUp")));
    // Locate does more than test: it moves the recipe table to the chosen definition, on which the
    // saved list depends. When there is no definition or table the combo keeps the items it had.
    if (id.isNull() || !saved || !Dm || !Dm->ReceptT || !Dm->SaveReceptT || !Dm->ReceptT->Locate(QStringLiteral("ID"), id))
        return;
    saved->clear();
    TDataSet &t = *Dm->SaveReceptT;
    if (t.Active()) {
        const int name = t.FieldByName(QStringLiteral("Nev"))->Index(), key = t.FieldByName(QStringLiteral("ID"))->Index();
        // Rows are read by number, so the loop does not move the current record of the saved
        // recipes.
        for (int r = 0; r < t.RecordCount(); ++r)
            saved->addItem(t.FieldValue(r, name).toString(), int(t.FieldValue(r, key).toInt()));
    }
    // clear() dropped the selection, so the editors are refreshed once the new items are in.
    RefreshEditors();
}

void TButtonFormView::Showing()
{
    // The saved list depends on the row's recipe, so it is filled before the dialog is seen and
    // not only after a change of RecipeLookUp.
    FillSavedRecipes();
    for (const char *n : {"ControlVarEdit", "RadioVarEdit", "CheckVarEdit", "GroupVarEdit"})
        CheckEdit(LineEdit(QString::fromLatin1(n)), ResultLabel);
}

void TButtonFormView::BeforeUjValues()
{
    // The notice comes before the clearing because it is built from CaptionValue, which may be
    // emptied a few lines below. It only informs and does not stop the process.
    const int code = int(Binder.Value(QStringLiteral("ClickOperation")).toInt());
    if (TButtonForm::WritesVariable(code) && Dm && Dm->ValuesSetsT) {
        const QString notice = TButtonForm::VariableNotice(*Dm->ValuesSetsT, Binder.Text(QStringLiteral("CaptionValue")));
        if (!notice.isEmpty())
            UserPrompt().ShowMessage(notice, TUserPrompt::Kind::Information);
    }
    // For an operation that does not keep a variable, null is written to the variable and both its
    // limits, so nothing from an earlier operation stays in the row.
    if (!TButtonForm::KeepsVariable(code))
        for (const char *c : {"CaptionValueMin", "CaptionValueMax", "CaptionValue"})
            Binder.Write(QString::fromLatin1(c), Variant());
}

// Only the control page's edit is handed to the frame; the radio, check, group and popup edits are
// not in the list.
QList<QLineEdit *> TButtonFormView::UjValueEdits() { return {LineEdit(QStringLiteral("ControlVarEdit"))}; }

void RegisterButtonDialog()
{
    // The factory makes a new frame for each opening and passes done on, so no state is carried
    // from one button to the next.
    RegisterPropertyDialog(TPropertyDialog::Button, [](const TPropertyDialogContext &c, std::function<void(bool)> done) {
        OpenPropertyFrame(new TButtonFormView(c), std::move(done));
    });
}

} // namespace tv
