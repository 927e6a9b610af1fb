/*
 * Builds the bar graph dialog's pages from editors placed by name and keeps a set of sample bars
 * in step with the edited row. A click on a sample writes its orientation and alignment through
 * Binder. The way back is RowChanged, which reads the lists and flags and redraws the samples, so
 * the highlight follows the row and not the click. Registration ties the view to its dialog kind.
 */
#include "designer/BarGraphFormView.h"

#include "controls/BarGraph.h"
#include "designer/PropertyDialogs.h"
#include "designer/runtime/BarGraphForm.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tv {

namespace {
// The bytes run blue, green, red from the high end: 0x800000 is half blue, 0x00FFFF is green plus
// red.
constexpr TColor navy = 0x800000, yellow = 0x00FFFF, grey = 0x808080, silver = 0xC0C0C0;
}

TBarGraphFormView::TBarGraphFormView(const TPropertyDialogContext &ctx)
    : TScaleFormView(ctx, TBarGraphForm::ClassName, TBarGraphForm::Caption, TBarGraphForm::Fields())
{
    // --- "Általános" -------------------------------------------------------------
    auto *gl = new QHBoxLayout(General);
    auto *left = new QFormLayout;
    gl->addLayout(left, 1);
    Add(QStringLiteral("ValueEdit"), left);
    left->addRow(ValueResult);
    Add(QStringLiteral("CaptionToColorBox"), left);
    Add(QStringLiteral("CaptionToPopupBox"), left);
    for (const char *n : {"MinEdit", "MaxEdit", "DirectionList", "AlignmentList"})
        Add(QString::fromLatin1(n), left);

    auto *previewBox = new QWidget(General);
    auto *pg = new QGridLayout(previewBox);
    for (int n = 0; n < TBarGraphForm::PreviewCount; ++n) {
        auto *b = new TBarGraph(previewBox);
        b->setObjectName(QStringLiteral("Preview%1").arg(n));
        b->SetReadOnly(true);
        b->SetMaximum(100);
        // A third of the range is filled, so that direction and reversal can be told apart.
        b->SetPosition(33.33);
        b->SetHorizontal(TBarGraphForm::PreviewDisplayContent(n) == 1);
        b->SetAlignment(TBarGraphForm::PreviewAlignment(n));
        // Must follow SetHorizontal, as the size is chosen from Horizontal(): wide for a lying
        // bar, tall for a standing one.
        b->setFixedSize(b->Horizontal() ? QSize(90, 40) : QSize(40, 90));
        // The number is captured by value, so each sample reports its own index after the loop has
        // ended.
        b->OnClick = [this, n](QObject *) { PreviewClick(n); };
        // Two columns: sample 3 goes to row 1, column 1.
        pg->addWidget(b, n / 2, n % 2);
        Previews << b;
    }
    left->addRow(previewBox);

    auto *right = new QFormLayout;
    gl->addLayout(right, 1);
    for (const char *n : {"ReverseBox", "SectorsBox", "ScaleTicksBox", "TransparentBox", "NoFrameBox", "MozaikBox",
                          "DecimalsEdit", "XIncrementEdit", "MajorTicksEdit", "MinorTicksEdit", "FontNameCombo",
                          "FontSizeEdit", "BoldBox", "ItalicBox"})
        Add(QString::fromLatin1(n), right);
    AddAccessRows(right, General);

    // --- "Színek" ----------------------------------------------------------------
    auto *cl = new QHBoxLayout(Colors);
    auto *c1 = new QVBoxLayout;
    cl->addLayout(c1, 1);
    c1->addWidget(Group(QStringLiteral("Alap színek"), Colors, {"Color1Combo", "Color3Combo", "Color2Combo"}));
    c1->addWidget(AnimationGroup(Colors));
    c1->addWidget(Group(QStringLiteral("Láthatóság"), Colors, {"VisibleEdit", "BlinkEdit"}));
    auto *c2 = new QVBoxLayout;
    cl->addLayout(c2, 1);
    c2->addWidget(SectorBox(Colors, QStringLiteral("Szektorok"), true));
    c2->addWidget(Group(QStringLiteral("Pozíció és méret"), Colors, {"XEdit", "YEdit", "WidthEdit", "HeightEdit"}));

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(TabsW);
    lay->addLayout(OkCancel());
    // These calls come after both pages are filled, when the editors they work on have been
    // placed.
    SetTabs(TabsW);
    WireValueEdit();
    ApplyReadOnly();
}

// Writes the pair that belongs to the sample and leaves marked_ alone; RowChanged works that out
// from the lists.
void TBarGraphFormView::PreviewClick(int n)
{
    Binder.Write(QStringLiteral("DisplayContent"), Variant(qint64(TBarGraphForm::PreviewDisplayContent(n))));
    Binder.Write(QStringLiteral("Alignment"), Variant(qint64(TBarGraphForm::PreviewAlignment(n))));
}

void TBarGraphFormView::RowChanged()
{
    // The lists show the row; the preview of their items is marked.
    const auto item = [this](const char *name) {
        // Gives -1 when the name has no combo box editor or the list has no selection.
        auto *c = qobject_cast<QComboBox *>(Editor(QString::fromLatin1(name)));
        return c ? c->currentIndex() : -1;
    };
    const int direction = item("DirectionList"), alignment = item("AlignmentList");
    // Direction item 1 with alignment item 2 marks sample 5 (2 x 2 + 1). With -1 no index matches
    // in the loop below, so all samples get the grey and silver colours.
    marked_ = direction < 0 || alignment < 0 ? -1 : TBarGraphForm::PreviewIndex(direction, alignment);
    const auto flag = [this](const char *column) { return RowFlag(QString::fromLatin1(column)); };
    const bool reverse = flag("Reverse"), sectors = flag("Sectors"), lines = flag("ScaleTicks"),
               transparent = flag("Transparent"), noFrame = flag("NoFrame"), colourBar = flag("Mozaik");
    // The row's flags go to every sample alike, so the samples differ from each other just in
    // orientation, alignment and highlight.
    for (int n = 0; n < Previews.size(); ++n) {
        TBarGraph *b = Previews[n];
        b->SetBackColor(n == marked_ ? navy : grey);
        b->SetFontColor(n == marked_ ? yellow : silver);
        b->SetReverse(reverse);
        b->SetSectors(sectors);
        b->SetScaleLines(lines);
        b->SetTransparent(transparent);
        b->SetNoFrame(noFrame);
        b->SetColorBar(colourBar);
    }
}

void RegisterBarGraphDialog()
{
    // Each opening creates a new view, and the completion callback is handed on to the frame that
    // shows it.
    RegisterPropertyDialog(TPropertyDialog::BarGraph, [](const TPropertyDialogContext &c, auto done) {
        OpenPropertyFrame(new TBarGraphFormView(c), std::move(done));
    });
}

} // namespace tv
