#pragma once
// TColorSchemaForm ("Színséma adatai"): edits the current ColorSchemaT row in
// place (colours of the twelve slots in four rows, switch points, the number
// of basic colours) beside a live preview of seven sample controls. OK
// ("OKÉ") posts the row, any other close cancels it.

#include "maps/runtime/ColorSchemas.h"
#include <QDialog>
#include <QVector>
#include "maps/SchemaPreview.h"
#include <functional>

class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QSpinBox;

namespace tv {

class TColorComboBox;
class TColorSchemaPreview;

class TColorSchemaForm : public QDialog {
    Q_OBJECT
public:
    // The row is put into edit state now (unless already edited or inserted).
    TColorSchemaForm(TDataSet &colorSchemaT, TColorSchemaList *list, QWidget *parent = nullptr);
    // Closed without done(): the row is cancelled.
    ~TColorSchemaForm() override;

    TColorSchemaPreview *Preview() const { return preview_; }
    TColorComboBox *ColorCombo(int row, int slot) const { return combos_[row * schema::kSlots + slot]; }
    QDoubleSpinBox *ExchangeEdit(int i) const { return exchanges_[i - 1]; }
    QSpinBox *MaxColorsEdit() const { return maxColors_; }
    QSpinBox *Spin() const { return spin_; }
    void CalcColors();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void loadExchanges();

    TColorSchemaEdit edit_;
    TColorSchemaPreview *preview_ = nullptr;
    QVector<TColorComboBox *> combos_;
    QVector<QDoubleSpinBox *> exchanges_;
    QSpinBox *maxColors_ = nullptr;
    QSpinBox *spin_ = nullptr;
    bool ended_ = false;
};

// The editors the dialog and the settings page "Színek" share: the four
// colours of each slot under their captions, the "Váltópont %-ban" group
// (Exchange1-8) and the placed samples with the "Teszt" spin box. `changed`
// runs when the user edits one; `context` owns the connections.
QGridLayout *MakeSlotColorEditors(QVector<TColorComboBox *> &combos, QObject *context,
                                  std::function<void(int row, int slot, TColor c)> changed);
QGroupBox *MakeExchangeEditors(QVector<QDoubleSpinBox *> &edits, QObject *context,
                               std::function<void(int k, double v)> changed);
QWidget *MakeSampleBox(TColorSchemaPreview::Samples &samples);

} // namespace tv
