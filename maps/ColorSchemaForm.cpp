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
    auto *colours = new QGridLayout;
    for (int r = 0; r < schema::kRows; ++r)
        colours->addWidget(new QLabel(schema::RowCaption(r)), 0, r + 1);
    combos_.resize(schema::kRows * schema::kSlots);
    for (int s = 0; s < schema::kSlots; ++s) {
        colours->addWidget(new QLabel(schema::SlotCaption(s)), s + 1, 0);
        for (int r = 0; r < schema::kRows; ++r) {
            auto *c = new TColorComboBox;
            c->setObjectName(schema::ColorField(r, s));
            c->SetValue(edit_.Color(r, s));
            connect(c, &TColorComboBox::valueChanged, this, [this, r, s](TColor v) { edit_.SetColor(r, s, v); });
            combos_[r * schema::kSlots + s] = c;
            colours->addWidget(c, s + 1, r + 1);
        }
    }
    top->addLayout(colours);

    auto *side = new QVBoxLayout;
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Alapszínek száma a sémában")));
    maxColors_ = new QSpinBox;
    maxColors_->setObjectName(QStringLiteral("MaxColors"));
    maxColors_->setRange(2, 10);
    maxColors_->setValue(edit_.MaxColors());
    connect(maxColors_, &QSpinBox::valueChanged, this, [this](int n) {
        edit_.SetMaxColors(n);
        loadExchanges();   // the table rule spread the switch points
    });
    countRow->addWidget(maxColors_);
    side->addLayout(countRow);
    auto *points = new QGroupBox(QStringLiteral("Váltópont %-ban"));
    auto *pointsLayout = new QGridLayout(points);
    for (int i = 1; i <= 8; ++i) {
        auto *e = new QDoubleSpinBox;
        e->setObjectName(QStringLiteral("Exchange") + QString::number(i));
        e->setRange(0, 100);
        e->setDecimals(1);
        connect(e, &QDoubleSpinBox::valueChanged, this, [this, i](double v) { edit_.SetExchange(i, v); });
        exchanges_ << e;
        pointsLayout->addWidget(new QLabel(QString::number(i) + QLatin1Char('.')), (i - 1) / 2, ((i - 1) % 2) * 2);
        pointsLayout->addWidget(e, (i - 1) / 2, ((i - 1) % 2) * 2 + 1);
    }
    loadExchanges();
    side->addWidget(points);

    auto *sampleBox = new QWidget;
    sampleBox->setObjectName(QStringLiteral("Samples"));
    sampleBox->setMinimumSize(330, 230);
    const TColorSchemaPreview::Samples samples = MakeSchemaSamples(sampleBox);
    samples.Shape->SetBounds(8, 8, 70, 40);
    samples.Button->setGeometry(88, 8, 75, 40);
    samples.Text->SetBounds(173, 8, 90, 40);
    samples.Led->SetBounds(273, 8, 40, 40);
    samples.Gauge->SetBounds(8, 58, 120, 120);
    samples.Bargraph->SetBounds(138, 58, 30, 160);
    samples.Iv->SetBounds(178, 58, 60, 60);
    auto *testLabel = new QLabel(QStringLiteral("Teszt"), sampleBox);
    testLabel->setGeometry(178, 138, 40, 22);
    spin_ = samples.Spin;
    spin_->setGeometry(220, 138, 70, 22);
    preview_ = new TColorSchemaPreview(samples, [this](double v) { return edit_.PreviewColors(v); }, this);
    side->addWidget(sampleBox);
    side->addStretch();
    top->addLayout(side);

    QDialogButtonBox *buttons = OkCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

TColorSchemaForm::~TColorSchemaForm()
{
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
        const QSignalBlocker block(exchanges_[i - 1]);
        exchanges_[i - 1]->setValue(edit_.Exchange(i));
    }
}

void TColorSchemaForm::CalcColors() { preview_->CalcColors(); }

void TColorSchemaForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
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
            if (r == QDialog::Accepted)
                return;
        }
        ended_ = true;
    }
    QDialog::done(r);
}

} // namespace tv
