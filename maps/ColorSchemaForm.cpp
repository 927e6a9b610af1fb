/*
 * Edits one colour schema row through a TColorSchemaEdit, with a preview beside the editors. The
 * constructor begins the edit, fills the editors from it and wires each change back into it, so
 * the row is worked on while the dialog is open. Closing ends the edit exactly once: done() posts
 * or cancels, and the destructor cancels if done() never finished. The builder functions at the
 * end create the editors and samples without knowing the dialog; they report changes through the
 * callback they are given.
 */
#include "maps/ColorSchemaForm.h"
#include "controls/DialogButtons.h"
#include "common/ErrorLine.h"
#include "controls/BarGraph.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkGauge.h"
#include "controls/BlinkShape.h"
#include "controls/BlinkText.h"
#include "controls/ColorComboBox.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "maps/SchemaPreview.h"
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tv {

TColorSchemaForm::TColorSchemaForm(TDataSet &colorSchemaT, TColorSchemaList *list, QWidget *parent)
    : QDialog(parent), edit_(colorSchemaT, list)
{
    setWindowTitle(QStringLiteral("Színséma adatai"));
    setObjectName(QStringLiteral("ColorSchemaForm"));
    edit_.Begin();
    auto *top = new QHBoxLayout;

    // The colour of each slot in the four rows; every editor stays enabled
    // whatever the number of basic colours.
    top->addLayout(MakeSlotColorEditors(combos_, this, [this](int r, int s, TColor v) { edit_.SetColor(r, s, v); }));
    // The combos are already connected, so filling them may call SetColor with the colour just
    // read. That is one reason why Begin has to come before this loop.
    for (int r = 0; r < schema::kRows; ++r)
        for (int s = 0; s < schema::kSlots; ++s)
            combos_[r * schema::kSlots + s]->SetValue(edit_.Color(r, s));

    auto *side = new QVBoxLayout;
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Alapszínek száma a sémában")));
    maxColors_ = new QSpinBox;
    maxColors_->setObjectName(QStringLiteral("MaxColors"));
    maxColors_->setRange(2, 10);
    // Set before the connection is made, so showing the stored number does not run SetMaxColors
    // and respread the switch points.
    maxColors_->setValue(edit_.MaxColors());
    connect(maxColors_, &QSpinBox::valueChanged, this, [this](int n) {
        edit_.SetMaxColors(n);
        loadExchanges();   // the table rule spread the switch points
    });
    countRow->addWidget(maxColors_);
    side->addLayout(countRow);
    side->addWidget(MakeExchangeEditors(exchanges_, this, [this](int i, double v) { edit_.SetExchange(i, v); }));
    loadExchanges();

    TColorSchemaPreview::Samples samples;
    side->addWidget(MakeSampleBox(samples));
    spin_ = samples.Spin;
    // The colours come from edit_ and not from the stored row, so the preview can show changes
    // that have not been posted.
    preview_ = new TColorSchemaPreview(samples, [this](double v) { return edit_.PreviewColors(v); }, this);
    side->addStretch();
    top->addLayout(side);

    QDialogButtonBox *buttons = OkCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

TColorSchemaForm::~TColorSchemaForm()
{
    // Once done() has ended the edit, nothing is left to cancel. The catch is needed because an
    // exception leaving a destructor would terminate the program.
    if (ended_)
        return;
    try {
        edit_.End(false);
    } catch (const std::exception &) {
    }
}

void TColorSchemaForm::loadExchanges()
{
    for (int i = 1; i <= 8; ++i) {
        // Signals are blocked so that loading does not write back through SetExchange. The editors
        // show one decimal: a switch point of 12.34 appears as 12.3 and keeps its exact value
        // unless the user edits it.
        const QSignalBlocker block(exchanges_[i - 1]);
        exchanges_[i - 1]->setValue(edit_.Exchange(i));
    }
}

void TColorSchemaForm::CalcColors() { preview_->CalcColors(); }

void TColorSchemaForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Every showing of the dialog resets the test value to 30.
    preview_->SetTestValue(30);
}

void TColorSchemaForm::done(int r)
{
    if (!ended_) {
        try {
            edit_.End(r == QDialog::Accepted);
        } catch (const std::exception &ex) {
            // A row the table refuses stays in edit state with the dialog open.
            ErrorInfo(QStringLiteral("Hiba a színséma mentésekor. ") + QString::fromUtf8(ex.what()));
            // After a refused OK, ended_ stays false, so the user can correct the row and try
            // again, or cancel. If cancelling itself fails, the error is shown and the dialog
            // still closes.
            if (r == QDialog::Accepted)
                return;
        }
        ended_ = true;
    }
    QDialog::done(r);
}

QGridLayout *MakeSlotColorEditors(QVector<TColorComboBox *> &combos, QObject *context,
                                  std::function<void(int row, int slot, TColor c)> changed)
{
    auto *colours = new QGridLayout;
    for (int r = 0; r < schema::kRows; ++r)
        colours->addWidget(new QLabel(schema::RowCaption(r)), 0, r + 1);
    combos.resize(schema::kRows * schema::kSlots);
    for (int s = 0; s < schema::kSlots; ++s) {
        colours->addWidget(new QLabel(schema::SlotCaption(s)), s + 1, 0);
        for (int r = 0; r < schema::kRows; ++r) {
            auto *c = new TColorComboBox;
            c->setObjectName(schema::ColorField(r, s));
            QObject::connect(c, &TColorComboBox::valueChanged, context, [changed, r, s](TColor v) { changed(r, s, v); });
            combos[r * schema::kSlots + s] = c;
            colours->addWidget(c, s + 1, r + 1);
        }
    }
    return colours;
}

QGroupBox *MakeExchangeEditors(QVector<QDoubleSpinBox *> &edits, QObject *context,
                               std::function<void(int k, double v)> changed)
{
    auto *points = new QGroupBox(QStringLiteral("Váltópont %-ban"));
    auto *pointsLayout = new QGridLayout(points);
    for (int k = 1; k <= 8; ++k) {
        auto *e = new QDoubleSpinBox;
        e->setObjectName(QStringLiteral("Exchange") + QString::number(k));
        e->setRange(0, 100);
        e->setDecimals(1);
        QObject::connect(e, &QDoubleSpinBox::valueChanged, context, [changed, k](double v) { changed(k, v); });
        // Appended in order, so the vector has to arrive empty for switch point k to sit at index
        // k - 1, where loadExchanges and ExchangeEdit look for it.
        edits << e;
        pointsLayout->addWidget(new QLabel(QString::number(k) + QLatin1Char('.')), (k - 1) / 2, ((k - 1) % 2) * 2);
        pointsLayout->addWidget(e, (k - 1) / 2, ((k - 1) % 2) * 2 + 1);
    }
    return points;
}

QWidget *MakeSampleBox(TColorSchemaPreview::Samples &samples)
{
    auto *sampleBox = new QWidget;
    sampleBox->setObjectName(QStringLiteral("Samples"));
    // The samples are placed by hand without a layout, so the box cannot work out its own size.
    // The minimum covers the outermost ones: the Led ends at 313 across and the bar graph at 218
    // down.
    sampleBox->setMinimumSize(330, 230);
    samples = MakeSchemaSamples(sampleBox);
    samples.Shape->SetBounds(8, 8, 70, 40);
    samples.Button->setGeometry(88, 8, 75, 40);
    samples.Text->SetBounds(173, 8, 90, 40);
    samples.Led->SetBounds(273, 8, 40, 40);
    samples.Gauge->SetBounds(8, 58, 120, 120);
    samples.Bargraph->SetBounds(138, 58, 30, 160);
    samples.Iv->SetBounds(178, 58, 60, 60);
    (new QLabel(QStringLiteral("Teszt"), sampleBox))->setGeometry(178, 138, 40, 22);
    samples.Spin->setGeometry(220, 138, 70, 22);
    return sampleBox;
}

} // namespace tv
