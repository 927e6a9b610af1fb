/*
 * Property dialog for a gauge, with a live preview beside its tabs. The constructor lays out
 * editors requested by name from the base frame, which ties them to the row through Binder, and
 * RowChanged() copies the row's values into the preview gauge. Scale limits take a separate path
 * through limitEdited(), and typed angles are corrected by angleEdited(). The needle does not
 * follow the configured value: a timer that runs while the dialog is visible moves it to the
 * current second. Values given as expressions are evaluated in calc(), which needs Core().
 */
#include "designer/MeterFormView.h"

#include "app/core/MainForm.h"
#include "common/Clock.h"
#include "common/DelphiFmt.h"
#include "controls/BlinkGauge.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "designer/PropertyDialogs.h"
#include "designer/runtime/MeterForm.h"
#include "maps/SchemaColors.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tv {

TMeterFormView::TMeterFormView(const TPropertyDialogContext &ctx)
    : TScaleFormView(ctx, TMeterForm::ClassName, TMeterForm::Caption, TMeterForm::Fields())
{
    // --- "General" ----------------------------------------------------------------
    TabsW->setTabText(0, QStringLiteral("General"));
    auto *gl = new QHBoxLayout(General);
    auto *left = new QFormLayout;
    gl->addLayout(left, 1);
    Add(QStringLiteral("ValueEdit"), left);
    left->addRow(ValueResult);
    for (const char *n : {"CaptionToColorBox", "CaptionToPopupBox", "MinEdit", "MaxEdit", "StartAngleEdit",
                          "EndAngleEdit"})
        Add(QString::fromLatin1(n), left);
    auto *dials = new QWidget(General);
    auto *dl = new QHBoxLayout(dials);
    dl->setContentsMargins(0, 0, 0, 0);
    for (const TMeterPreset &p : TMeterForm::Presets()) {
        auto *g = new TBlinkGauge(dials);
        // Presets.size() is read before the dial is appended, so the names count up from Preset0
        // in the order of the preset list.
        g->setObjectName(QStringLiteral("Preset%1").arg(Presets.size()));
        g->SetReadOnly(true);
        g->SetBounds(0, 0, 60, 60);
        g->setFixedSize(60, 60);
        g->SetStartAngle(p.Start);
        g->SetEndAngle(p.End);
        g->SetPosition(33.33);
        // The preset is captured by value because p is a loop reference, while the click comes
        // long after the loop has ended.
        g->OnClick = [this, p](QObject *) { PresetClick(p.Start, p.End); };
        dl->addWidget(g);
        Presets << g;
    }
    left->addRow(dials);

    auto *right = new QFormLayout;
    gl->addLayout(right, 1);
    for (const char *n : {"ReverseBox", "KarimaBox", "SectorsBox", "ScaleTicksBox", "CenterVisibleBox",
                          "TransparentBox", "XIncrementEdit", "MajorTicksEdit", "MinorTicksEdit", "PointerTypeList",
                          "PointerLengthList"})
        Add(QString::fromLatin1(n), right);
    AddAccessRows(right, General);

    // --- "Színek" ---------------------------------------------------------------------
    auto *cl = new QHBoxLayout(Colors);
    auto *c1 = new QVBoxLayout;
    cl->addLayout(c1, 1);
    c1->addWidget(Group(QStringLiteral("Láthatóság"), Colors, {"VisibleEdit", "BlinkEdit"}));
    c1->addWidget(Group(QStringLiteral("Alap színek"), Colors, {"Color1Combo", "Color3Combo", "Color2Combo"}));
    c1->addWidget(AnimationGroup(Colors));
    auto *c2 = new QVBoxLayout;
    cl->addLayout(c2, 1);
    auto *sectors = new QGroupBox(QStringLiteral("Szektorok"), Colors);
    auto *sl = new QVBoxLayout(sectors);
    sl->addWidget(SectorBox(sectors, QStringLiteral("Szektor maximum értékek"), false));
    c2->addWidget(sectors);
    c2->addWidget(Group(QStringLiteral("Pozíció és méret"), Colors, {"XEdit", "YEdit", "WidthEdit", "HeightEdit"}));

    // --- the preview --------------------------------------------------------------------
    PreviewPanel = new QWidget(this);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    PreviewPanel->setAutoFillBackground(true);
    auto *pl = new QVBoxLayout(PreviewPanel);
    TesztGauge = new TBlinkGauge(PreviewPanel);
    TesztGauge->setObjectName(QStringLiteral("TesztGauge"));
    TesztGauge->SetReadOnly(true);
    // Matches the needle's source, the seconds 0 to 59, so one turn of the scale is a minute until
    // limitEdited() changes a limit.
    TesztGauge->SetRange(0, 60);
    // The angles are read at the moment of the click, not when the handler is set, so the gauge
    // passes on whatever it shows then.
    TesztGauge->OnClick = [this](QObject *) { PresetClick(TesztGauge->StartAngle(), TesztGauge->EndAngle()); };
    pl->addWidget(TesztGauge, 0, Qt::AlignHCenter);
    auto *help = new QLabel(TMeterForm::HelpText(), PreviewPanel);
    help->setObjectName(QStringLiteral("HelpLabel"));
    help->setWordWrap(true);
    pl->addWidget(help);
    pl->addStretch(1);

    // Only prepared here; showEvent() starts it. At 100 ms the needle follows a change of second
    // within about a tenth of a second.
    SecondTimer = new QTimer(this);
    SecondTimer->setInterval(100);
    connect(SecondTimer, &QTimer::timeout, this, [this] { TesztGauge->SetPosition(TClock::NowQ().time().second()); });

    auto *top = new QHBoxLayout;
    top->addWidget(TabsW, 1);
    top->addWidget(PreviewPanel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(OkCancel());
    SetTabs(TabsW);
    WireValueEdit();
    // The editors must have been added above, or LineEdit() would have nothing to find. textEdited
    // fires for typing only, not for setText(), so a corrected angle written back into the field
    // does not call angleEdited() again.
    connect(LineEdit(QStringLiteral("StartAngleEdit")), &QLineEdit::textEdited, this, [this] { angleEdited(true); });
    connect(LineEdit(QStringLiteral("EndAngleEdit")), &QLineEdit::textEdited, this, [this] { angleEdited(false); });
    connect(LineEdit(QStringLiteral("MinEdit")), &QLineEdit::textEdited, this, [this] { limitEdited(false); });
    connect(LineEdit(QStringLiteral("MaxEdit")), &QLineEdit::textEdited, this, [this] { limitEdited(true); });
    ApplyReadOnly();
}

// Evaluates the text in the given column under the name valueName. Without Core() the result is 0
// and *failed is left untouched, so a caller that passes it must initialise it. Names that could
// not be resolved land in a local string and are dropped.
double TMeterFormView::calc(const QString &valueName, const QString &column, bool *failed)
{
    QString unknown;
    return Core() ? Core()->CalcValueOf(QStringLiteral("TesztGauge"), valueName, unknown, Binder.Text(column), failed)
                  : 0;
}

// Writes to the row and not to the gauge; the preview gets the new angles from RowChanged().
void TMeterFormView::PresetClick(int start, int end)
{
    Binder.Write(QStringLiteral("StartAngle"), Variant(double(start)));
    Binder.Write(QStringLiteral("EndAngle"), Variant(double(end)));
}

// A start angle is normalised on its own, an end angle relative to the current start. Typing a new
// start leaves EndAngle as it is.
void TMeterFormView::angleEdited(bool start)
{
    // The frame wrote the typed number at once; whole turns come off it.
    const QString column = start ? QStringLiteral("StartAngle") : QStringLiteral("EndAngle");
    const Variant v = Binder.Value(column);
    // A null angle has nothing to normalise, and going on would treat it as a number.
    if (v.isNull())
        return;
    const int typed = int(Round(v.toDouble()));
    const int normal = start ? TMeterForm::NormalStartAngle(typed)
                             : TMeterForm::NormalEndAngle(int(Round(Binder.Value(QStringLiteral("StartAngle")).toDouble())),
                                                          typed);
    // Written only when it differs, so a number already in range is not replaced under the user's
    // cursor.
    if (normal != typed)
        Binder.Write(column, Variant(double(normal)));
}

// RowChanged() does not touch the scale limits, so this is where the row's Minimum and Maximum
// expressions reach the preview. Just the edited limit is evaluated and set; the other keeps its
// last value.
void TMeterFormView::limitEdited(bool max)
{
    const double v = calc(max ? QStringLiteral("Maximum") : QStringLiteral("Minimum"),
                          max ? QStringLiteral("CaptionValueMax") : QStringLiteral("CaptionValueMin"));
    if (max)
        TesztGauge->SetMaximum(v);
    else
        TesztGauge->SetMinimum(v);
}

void TMeterFormView::Showing()
{
    // The panel and the preview on the map page's colour.
    if (Dm && Dm->MapsT) {
        const Variant colour =
            Dm->MapsT->Lookup(QStringLiteral("ID"), {Binder.Value(QStringLiteral("MapID"))}, QStringLiteral("Color"));
        // With no colour found for the map, panel and gauge keep their default look. The panel
        // shows the palette colour because the constructor turned on autoFillBackground. The
        // gauge's colour set here is replaced by RowChanged() when Color3 is not null.
        if (!colour.isNull()) {
            QPalette p = PreviewPanel->palette();
            p.setColor(QPalette::Window, ToQColor(TColor(colour.toInt())));
            PreviewPanel->setPalette(p);
            TesztGauge->SetAbraColor(TColor(colour.toInt()));
        }
    }
    TScaleFormView::Showing();
}

// Rebuilds the preview from the whole row on each call instead of tracking which column changed.
// The order matters at the end: base colours first, then the schema's colours on top of them.
void TMeterFormView::RowChanged()
{
    TBlinkGauge *g = TesztGauge;
    const auto flag = [this](const char *column) { return RowFlag(QString::fromLatin1(column)); };
    const auto whole = [this](const char *column) { return int(Round(Binder.Value(QString::fromLatin1(column)).toDouble())); };
    // Takes the position in the list, not the column's value. A missing combo, or one with no
    // selection (index -1), gives 0, the first entry.
    const auto item = [this](const char *name) {
        auto *c = qobject_cast<QComboBox *>(Editor(QString::fromLatin1(name)));
        return c ? std::max(c->currentIndex(), 0) : 0;
    };
    g->SetStartAngle(whole("StartAngle"));
    g->SetEndAngle(whole("EndAngle"));
    g->SetReverse(flag("Reverse"));
    g->SetKarima(flag("Karima") ? k_Full : k_None);
    g->SetSectors(flag("Sectors"));
    g->SetScaleLines(flag("ScaleTicks"));
    g->SetCenterVisible(flag("CenterVisible"));
    g->SetTransparent(flag("Transparent"));
    g->SetScaleWidth(whole("XIncrement"));
    g->SetMajorTicks(whole("MajorTicks"));
    g->SetMinorTicks(whole("MinorTicks"));
    g->SetPointerType(item("PointerTypeList"));
    g->SetPointerLength(item("PointerLengthList"));
    const int w = whole("Width"), h = whole("Height");
    // Unless both dimensions are positive, the gauge keeps its present size, so an unset or
    // half-typed size does not make it vanish.
    if (w > 0 && h > 0)
        g->SetBounds(g->x(), g->y(), w, h);
    g->setFixedSize(g->size());

    // Sector limits from the lowest, evaluated like the scale limits and
    // rounded; one that fails is 0 here only, its text stays.
    static const char *limits[] = {"SectorLoLo", "SectorLow", "SectorHi", "SectorHiHi"};
    // Four limits separate five bands, hence one colour more than there are limits. The order of
    // both arrays has to match, from the lowest band up.
    static const char *colours[] = {"SectorColorLoLo", "SectorColorLow", "SectorColorMed", "SectorColorHi",
                                    "SectorColorHiHi"};
    const QList<std::function<void(double)>> setters{[g](double v) { g->SetSector1(v); },
                                                     [g](double v) { g->SetSector2(v); },
                                                     [g](double v) { g->SetSector3(v); },
                                                     [g](double v) { g->SetSector4(v); }};
    for (int k = 0; k < 4; ++k) {
        // Reset for each limit, since calc() leaves the flag alone when there is no Core(), and
        // one failure must not carry over to the next limit.
        bool failed = false;
        const double v = calc(QStringLiteral("Szektor %1").arg(k + 1), QString::fromLatin1(limits[k]), &failed);
        // The setters list turns the index into the numbered gauge method: k = 2 evaluates
        // SectorHi as "Szektor 3" and calls SetSector3(), with 12.6 becoming 13.
        setters[k](failed ? 0 : Round(v));
    }
    for (int k = 0; k < 5; ++k) {
        // Sector colours count from 1 on the gauge, so index 0 fills sector 1. A null colour
        // becomes 0, unlike the base colours below, where null leaves the gauge's current colour
        // in place.
        const Variant c = Binder.Value(QString::fromLatin1(colours[k]));
        g->SetSectorColor(k + 1, TColor(c.isNull() ? 0 : c.toInt()));
    }

    // Base colours, then the schema's for the colour value.
    if (const Variant c = Binder.Value(QStringLiteral("Color1")); !c.isNull())
        g->SetBackColor(TColor(c.toInt()));
    if (const Variant c = Binder.Value(QStringLiteral("Color3")); !c.isNull())
        g->SetAbraColor(TColor(c.toInt()));
    if (const Variant c = Binder.Value(QStringLiteral("Color2")); !c.isNull())
        g->SetFontColor(TColor(c.toInt()));
    // Has to come after the base colours, or they would overwrite what the schema sets. Without
    // Core() or its schema list the base colours stand.
    if (Core() && Core()->ColorSchemaList) {
        const double value = calc(QStringLiteral("Színérték"), QStringLiteral("ColorValue"));
        const double min = calc(QStringLiteral("Színértékmin."), QStringLiteral("ColorValueMin"));
        const double max = calc(QStringLiteral("Színértékmax"), QStringLiteral("ColorValueMax"));
        const Variant schema = Binder.Value(QStringLiteral("ColorSchema"));
        // GetColorArray() takes the maximum before the minimum, the reverse of the order in which
        // they are computed above. A row without a schema passes -1 as the schema number.
        ApplySchemaColors(g, Core()->ColorSchemaList->GetColorArray(schema.isNull() ? -1 : int(schema.toInt()),
                                                                    float(value), float(max), float(min)));
    }
}

void TMeterFormView::showEvent(QShowEvent *e)
{
    TScaleFormView::showEvent(e);
    // Sets the needle at once, so the gauge does not show an old position until the first tick.
    TesztGauge->SetPosition(TClock::NowQ().time().second());
    SecondTimer->start();
}

void TMeterFormView::hideEvent(QHideEvent *e)
{
    // A hidden dialog needs no ticks; showEvent() starts the timer again if the dialog comes back.
    SecondTimer->stop();
    TScaleFormView::hideEvent(e);
}

void RegisterMeterDialog()
{
    // Each opening builds a new frame from the given context. The done callback is not called here
    // but moved on to OpenPropertyFrame().
    RegisterPropertyDialog(TPropertyDialog::Meter, [](const TPropertyDialogContext &c, auto done) {
        OpenPropertyFrame(new TMeterFormView(c), std::move(done));
    });
}

} // namespace tv
