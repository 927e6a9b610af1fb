#pragma once
// TColorComboBox: a colour drop-down of the X11 colours in order with a
// swatch each, 25 rows, and custom colours. The value is a TColor as the
// tables store it; a stored value the list lacks (a custom colour, a system
// colour code $FF0000nn) gets an item of its own and is kept exactly.

#include "common/DelphiFmt.h"
#include <QComboBox>

namespace tv {

class TColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget *parent = nullptr);

    TColor Value() const;
    // Shows the value; fires nothing.
    void SetValue(TColor c);
    // Adds a custom colour (or selects it when listed) as if the user chose it.
    void ChooseCustom(TColor c);

signals:
    // The user chose a colour.
    void valueChanged(tv::TColor c);

private:
    int itemOf(TColor c);
    void picked(int index);
    int customIndex_ = -1;   // the "Egyéb..." item
    int last_ = -1;
};

} // namespace tv
