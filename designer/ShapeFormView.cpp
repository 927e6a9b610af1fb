/*
 * Edits a shape's row and keeps the settings page, preset buttons, point grid and polygon editor
 * in step with its DisplayContent. A preset writes several columns at once, then refreshes the
 * editors and selects the page. On opening, the row sets the pressed button, the grid and the
 * position fields, and page selection follows from the event queue. Between opening and OK the
 * grid is the working copy of the polygon's points; OkWork writes it back to the row and destroys
 * the polygon editor.
 */
#include "designer/ShapeFormView.h"

#include "app/core/MainForm.h"
#include "designer/PolygonFormView.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv {

namespace {
using Page = TShapeForm::Page;

// Constructing the layout with w installs it there, so w must not have a layout yet.
QFormLayout *formOn(QWidget *w)
{
    auto *f = new QFormLayout(w);
    f->setContentsMargins(4, 4, 4, 4);
    return f;
}
} // namespace

TShapeFormView::TShapeFormView(const TPropertyDialogContext &ctx)
    : TPropertyFrame(ctx, QStringLiteral("TShapeForm"), QStringLiteral("Alakzat tulajdonságok"))
{
    // Fields by editor name. Looking up a name that isn't there gives a default-constructed field,
    // not an error, so the names used below must match TShapeForm::Fields() exactly.
    QHash<QString, TFieldSpec> spec;
    for (const TFieldSpec &s : TShapeForm::Fields())
        spec.insert(s.Editor, s);
    auto *main = new QVBoxLayout(this);
    TabsW = new QTabWidget(this);
    TabsW->setObjectName(QStringLiteral("ShapeTabs"));
    main->addWidget(TabsW, 1);

    // --- "Általános" ---
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("GeneralTab"));
    auto *gl = new QVBoxLayout(general);
    auto *presets = new QToolBar(general);
    presets->setObjectName(QStringLiteral("PresetBar"));
    PresetGroup = new QButtonGroup(this);
    for (int i = 1; i <= 25; ++i) {
        auto *b = new QToolButton(presets);
        b->setObjectName(QStringLiteral("Preset%1").arg(i));
        b->setText(QString::number(i));
        b->setCheckable(true);
        // The explicit id is the preset number that idClicked passes to PresetClick and that
        // PressPreset compares. Left out, the group would hand out negative ids of its own.
        PresetGroup->addButton(b, i);
        presets->addWidget(b);
    }
    connect(PresetGroup, &QButtonGroup::idClicked, this, &TShapeFormView::PresetClick);
    gl->addWidget(presets);
    auto *top = new QWidget(general);
    auto *tf = formOn(top);
    AddField(spec["ShapeList"], tf);
    gl->addWidget(top);

    CommonBox = new QWidget(general);
    CommonBox->setObjectName(QStringLiteral("CommonBox"));
    auto *cf = formOn(CommonBox);
    for (const char *n : {"FillEdit", "GradientList", "FrameEdit", "TransparentCheck", "NoFrameCheck", "RotatingEdit",
                          "ReductionEdit"})
        AddField(spec[QString::fromLatin1(n)], cf);
    gl->addWidget(CommonBox);

    Pages = new QStackedWidget(general);
    Pages->setObjectName(QStringLiteral("ShapePages"));
    // Appends one settings page to the stack; its index is simply the number of earlier calls.
    auto page = [this](const QStringList &editors, const QHash<QString, TFieldSpec> &spec) {
        auto *w = new QWidget;
        auto *f = formOn(w);
        for (const QString &n : editors)
            AddField(spec[n], f);
        Pages->addWidget(w);
        return w;
    };
    // SelectPage uses int(page) as the stack index, so these calls must follow the order of
    // TShapeForm::Page. A shape without settings still needs its empty page: dropping this first
    // one would move Polygon from index 9 to 8 and show the wrong page for each shape after it.
    page({}, spec);                                                                      // None
    page({}, spec);                                                                      // Rect
    page({"RoundEdit"}, spec);                                                           // RoundRect
    page({"TriangleEdit"}, spec);                                                        // Triangle
    page({"PipeFlowEdit", "PipeReverseEdit", "PipeSpeedEdit"}, spec);                    // Pipe
    page({}, spec);                                                                      // Bend
    page({"BendDirList", "BendWidthEdit", "BendPipeOnlyCheck", "BendFlowEdit", "BendReverseEdit", "BendSpeedEdit"},
         spec);                                                                          // BendPipe
    page({"LineWidthEdit"}, spec);                                                       // Line
    page({"LedFormList", "LedActiveEdit", "LedCaptionMemo", "LedRotatingEdit", "LedTransparentCheck"}, spec); // Led
    QWidget *poly = page({}, spec);                                                      // Polygon
    PolyGrid = new QTableWidget(0, 2, poly);
    PolyGrid->setObjectName(QStringLiteral("PolyGrid"));
    PolyGrid->setHorizontalHeaderLabels({QStringLiteral("X"), QStringLiteral("Y")});
    auto *polyButtons = new QHBoxLayout;
    auto *addRow = new QPushButton(QStringLiteral("+"), poly);
    addRow->setObjectName(QStringLiteral("PolyAddBtn"));
    auto *delRow = new QPushButton(QStringLiteral("-"), poly);
    delRow->setObjectName(QStringLiteral("PolyDeleteBtn"));
    polyButtons->addWidget(addRow);
    polyButtons->addWidget(delRow);
    polyButtons->addStretch(1);
    // The cast holds because formOn gave the page a QFormLayout.
    static_cast<QFormLayout *>(poly->layout())->addRow(PolyGrid);
    static_cast<QFormLayout *>(poly->layout())->addRow(polyButtons);
    // Works on the grid alone: the points are read out, extended and written back, and the row
    // isn't touched until OkWork.
    connect(addRow, &QPushButton::clicked, this, [this] { SetGridPoints(TPolygonForm::AddPoint(GridPoints())); });
    connect(delRow, &QPushButton::clicked, this, [this] {
        TPoints p = GridPoints();
        const int r = PolyGrid->currentRow();
        // currentRow is -1 when no cell is current; the button then does nothing.
        if (r >= 0 && r < p.size()) {
            p.remove(r);
            SetGridPoints(p);
        }
    });
    gl->addWidget(Pages, 1);
    // activated fires for the user's choice, not when the row is loaded into the combos, which is
    // why PresetClick and Showing call SelectPage themselves. SelectPage reads the row and not the
    // combo, so the choice must already be stored there.
    for (const char *n : {"ShapeList", "GradientList", "LedFormList", "BendDirList"})
        connect(static_cast<QComboBox *>(Editor(QString::fromLatin1(n))), &QComboBox::activated, this,
                [this] { SelectPage(); });

    auto *bottom = new QWidget(general);
    auto *bf = formOn(bottom);
    bf->addRow(JumpTargetEditor(bottom));
    bf->addRow(QStringLiteral("Súgó"), HintMemo(bottom));
    AddField(spec["AllPageCheck"], bf);
    gl->addWidget(bottom);
    TabsW->addTab(general, QStringLiteral("Általános"));

    // --- "Színek" ---
    auto *colours = new QWidget;
    colours->setObjectName(QStringLiteral("ColorsTab"));
    auto *grid = new QGridLayout(colours);
    // Returns the form so that the colour animation group can start empty, take the schema picker
    // first and then its fields.
    auto group = [&](const QString &title, const QStringList &editors, int row, int col) {
        auto *g = new QGroupBox(title, colours);
        auto *f = formOn(g);
        for (const QString &n : editors)
            AddField(spec[n], f);
        grid->addWidget(g, row, col);
        return f;
    };
    group(QStringLiteral("Láthatóság"), {"VisibleEdit", "BlinkEdit"}, 0, 0);
    group(QStringLiteral("Alap színek"), {"Color1Combo", "Color3Combo", "Color2Combo"}, 1, 0);
    QFormLayout *anim = group(QStringLiteral("Szín animáció"), {}, 2, 0);
    anim->addRow(ColorSchemaPicker(anim->parentWidget()));
    for (const char *n : {"ColorValueEdit", "ColorMinEdit", "ColorMaxEdit"})
        AddField(spec[QString::fromLatin1(n)], anim);
    group(QStringLiteral("Betűtípus"), {"FontNameCombo", "FontSizeEdit", "BoldCheck", "ItalicCheck"}, 0, 1);
    group(QStringLiteral("Pozíció és méret"),
          {"VarPozCheck", "VarSizeCheck", "XEdit", "VarXEdit", "YEdit", "VarYEdit", "WidthEdit", "VarWidthEdit",
           "HeightEdit", "VarHeightEdit"},
          1, 1);
    // These two boxes decide which position and size editors are shown, so a click has to switch
    // them at once.
    for (const char *n : {"VarPozCheck", "VarSizeCheck"})
        connect(static_cast<QAbstractButton *>(Editor(QString::fromLatin1(n))), &QAbstractButton::clicked, this,
                [this] { ApplyPositionSwitches(); });
    TabsW->addTab(colours, QStringLiteral("Színek"));

    // --- "Interpoláció": the look-ups at their compass points around a box ---
    auto *interp = new QWidget;
    interp->setObjectName(QStringLiteral("InterpolationTab"));
    auto *ig = new QGridLayout(interp);
    // Angles run clockwise from the top of a 3 by 3 grid: 90 goes to row 1, column 2, the middle
    // of the right side, and 225 to row 2, column 0, bottom left. The centre cell stays free for
    // the box.
    static const struct {
        int angle, row, col;
    } places[] = {{0, 0, 1}, {45, 0, 2}, {90, 1, 2}, {135, 2, 2}, {180, 2, 1}, {225, 2, 0}, {270, 1, 0}, {315, 0, 0}};
    for (const auto &p : places)
        ig->addWidget(MakeField(spec[QStringLiteral("Gradient%1Combo").arg(p.angle)], interp), p.row, p.col);
    auto *rect = new QLabel(interp);
    rect->setFrameShape(QFrame::Box);
    rect->setMinimumSize(120, 60);
    ig->addWidget(rect, 1, 1);
    TabsW->addTab(interp, QStringLiteral("Interpoláció"));
    SetTabs(TabsW);
    main->addLayout(OkCancel());

    // The editor lies over the map tab, hidden until the polygon page shows.
    polygon_ = new TPolygonFormView(this, ctx.MapTab);
    polygon_->hide();
}

// polygon_ is a QPointer, so it is null once the editor has been destroyed, by OkWork for
// instance, and deleting null does nothing. After a cancel the editor is still there and goes
// here.
TShapeFormView::~TShapeFormView() { delete polygon_.data(); }

// Writes the preset's columns straight to the row, so the editors have to be refreshed afterwards,
// and SelectPage comes last because it reads the new DisplayContent.
void TShapeFormView::PresetClick(int button)
{
    const TShapeForm::Preset p = TShapeForm::PresetOf(button);
    Binder.Write(QStringLiteral("DisplayContent"), Variant(qint64(p.DisplayContent)));
    // Three cases: "-" clears the column, an empty string leaves it as it is, and other text is
    // stored. For the two numbers below a negative value means leave alone, so 0 is still written.
    if (p.Rotating == QLatin1String("-"))
        Binder.Write(QStringLiteral("Rotating"), Variant(QString()));
    else if (!p.Rotating.isEmpty())
        Binder.Write(QStringLiteral("Rotating"), Variant(p.Rotating));
    if (p.ControlType2 >= 0)
        Binder.Write(QStringLiteral("ControlType2"), Variant(qint64(p.ControlType2)));
    if (p.Sebesseg >= 0)
        Binder.Write(QStringLiteral("Sebesseg"), Variant(QString::number(p.Sebesseg)));
    // The 16 by 16 size is a fallback, used when there is no core or when it returns false for the
    // last size of this control type.
    if (p.LastSize &&
        !(Core() && Core()->GetLastSizeValues(Binder.Text(QStringLiteral("ControlType")), QStringLiteral("102")))) {
        Binder.Write(QStringLiteral("Width"), Variant(qint64(16)));
        Binder.Write(QStringLiteral("Height"), Variant(qint64(16)));
    }
    RefreshEditors();
    SelectPage();
}

// Shows the page for the row's DisplayContent, then the common settings, then the polygon editor.
// It can be called repeatedly; when nothing has changed, nothing moves.
void TShapeFormView::SelectPage()
{
    const Page page = TShapeForm::PageOf(Binder.Value(QStringLiteral("DisplayContent")));
    Pages->setCurrentIndex(int(page));
    const bool common = page == Page::Rect || page == Page::RoundRect || page == Page::Triangle ||
                        page == Page::Polygon || page == Page::Line;
    CommonBox->setVisible(common);
    // Hides the parent and not just the edit, so what sits beside the edit goes with it. A line
    // keeps the rest of CommonBox.
    if (QWidget *fill = Editor(QStringLiteral("FillEdit")))
        fill->parentWidget()->setVisible(page != Page::Line);
    if (polygon_) {
        polygon_->ShapeForm = this;
        // While the dialog isn't on screen isVisible is false and the editor stays hidden, even
        // for a polygon.
        const bool show = page == Page::Polygon && isVisible();
        // Raised only on the change from hidden to shown, so choosing the polygon page again
        // doesn't pull the editor to the front.
        if (show && polygon_->isHidden()) {
            polygon_->show();
            polygon_->raise();
        } else if (!show) {
            polygon_->hide();
        }
    }
}

// Finds the preset that matches the row's present values and presses its button; when the number
// matches no button, all of them end up released.
void TShapeFormView::PressPreset()
{
    const int b = TShapeForm::PressedPreset(Binder.Value(QStringLiteral("DisplayContent")),
                                            int(Binder.Value(QStringLiteral("Width")).toInt()),
                                            int(Binder.Value(QStringLiteral("Height")).toInt()),
                                            Binder.Text(QStringLiteral("Rotating")),
                                            Binder.Value(QStringLiteral("ControlType2")));
    // An exclusive group refuses to uncheck its checked button, so a row without a matching preset
    // would keep the old one pressed. Exclusiveness is lifted for the loop and restored after it.
    PresetGroup->setExclusive(false);
    for (QAbstractButton *btn : PresetGroup->buttons())
        btn->setChecked(PresetGroup->id(btn) == b);
    PresetGroup->setExclusive(true);
}

TPoints TShapeFormView::GridPoints() const
{
    TPoints p;
    for (int r = 0; r < PolyGrid->rowCount(); ++r) {
        // A cell without an item, or with text that is no whole number, counts as 0: " 12 " gives
        // 12, "abc" gives 0. A row is never skipped, so the vertex count equals the row count.
        auto cell = [&](int c) { return PolyGrid->item(r, c) ? PolyGrid->item(r, c)->text().trimmed().toInt() : 0; };
        p << QPoint(cell(0), cell(1));
    }
    return p;
}

// Replaces the whole grid. Surplus rows are dropped by setRowCount, and the table owns the new
// items and deletes the ones they replace.
void TShapeFormView::SetGridPoints(const TPoints &points)
{
    PolyGrid->setRowCount(int(points.size()));
    for (int r = 0; r < points.size(); ++r) {
        PolyGrid->setItem(r, 0, new QTableWidgetItem(QString::number(points[r].x())));
        PolyGrid->setItem(r, 1, new QTableWidgetItem(QString::number(points[r].y())));
    }
}

// Reads the Files column that OkWork writes. Points changed in the grid but not yet saved are lost
// when this runs.
void TShapeFormView::GetPolyPoints() { SetGridPoints(TShapeForm::GetPolyPoints(Binder.Text(QStringLiteral("Files")))); }

// Shows either the fixed or the variable editor of each pair. With VarPoz set and VarSize clear,
// VarXEdit, VarYEdit, WidthEdit and HeightEdit are visible and their four counterparts hidden.
void TShapeFormView::ApplyPositionSwitches()
{
    const bool varPoz = Binder.Value(QStringLiteral("VarPoz")).toBool();
    const bool varSize = Binder.Value(QStringLiteral("VarSize")).toBool();
    auto show = [this](const char *name, bool on) {
        if (QWidget *w = Editor(QString::fromLatin1(name))) {
            // An expression's edit sits inside a TExpressionEdit, and that wrapper is what the
            // form layout holds. Passing the inner edit to labelForField would find no label, and
            // the label would stay on screen alone.
            QWidget *row = qobject_cast<TExpressionEdit *>(w->parentWidget()) ? w->parentWidget() : w;
            row->setVisible(on);
            if (auto *f = qobject_cast<QFormLayout *>(row->parentWidget()->layout()))
                if (QWidget *label = f->labelForField(row))
                    label->setVisible(on);
        }
    };
    show("XEdit", !varPoz);
    show("YEdit", !varPoz);
    show("VarXEdit", varPoz);
    show("VarYEdit", varPoz);
    show("WidthEdit", !varSize);
    show("HeightEdit", !varSize);
    show("VarWidthEdit", varSize);
    show("VarHeightEdit", varSize);
}

void TShapeFormView::Showing()
{
    PressPreset();
    GetPolyPoints();
    // Marks faulty expressions already on opening, before anything is typed.
    for (const TFieldSpec &s : Fields())
        if (s.Kind == TFieldKind::Expression)
            CheckEdit(LineEdit(s.Editor));
    ApplyPositionSwitches();
    // After the dialog is on screen, so the editor can show with it.
    QMetaObject::invokeMethod(this, [this] { SelectPage(); }, Qt::QueuedConnection);
}

// Which edits are returned depends on the page and on the two position switches as the row holds
// them now, so call it after the last change. Names without an editor are left out.
QList<QLineEdit *> TShapeFormView::UjValueEdits()
{
    QList<QLineEdit *> l;
    const Page page = TShapeForm::PageOf(Binder.Value(QStringLiteral("DisplayContent")));
    for (const QString &n : TShapeForm::UjValueEditors(page, Binder.Value(QStringLiteral("VarPoz")).toBool(),
                                                       Binder.Value(QStringLiteral("VarSize")).toBool()))
        if (QLineEdit *e = LineEdit(n))
            l << e;
    return l;
}

bool TShapeFormView::OkWork()
{
    // The grid is saved for this DisplayContent alone; for other values Files keeps what it had,
    // whatever the grid shows.
    if (Binder.Value(QStringLiteral("DisplayContent")).toString().trimmed() == QLatin1String("6"))
        Binder.Write(QStringLiteral("Files"), Variant(TShapeForm::SavePolyPoints(GridPoints())));
    // Takes the editor off the map tab as soon as the dialog is accepted. The QPointer becomes
    // null, so SelectPage and the destructor pass over it.
    delete polygon_.data();
    return true;
}

// Registers a factory that makes a new dialog at each opening; done is moved on to the frame,
// which reports the result through it.
void RegisterShapeDialog()
{
    RegisterPropertyDialog(TPropertyDialog::Shape, [](const TPropertyDialogContext &c, std::function<void(bool)> done) {
        OpenPropertyFrame(new TShapeFormView(c), std::move(done));
    });
}

} // namespace tv
