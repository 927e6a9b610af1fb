#pragma once
// The colour schema dialog's work on the current ColorSchemaT row, free of
// widgets: the editors' fields and captions, the preview colours of a test
// value, and closing with a post or a cancel that leaves the schema list as
// the database holds it.

#include "database/ColorSchema.h"
#include <QString>

namespace tv {

class TDataSet;

namespace schema {
constexpr int kRows = TColorSchema::kRows;
constexpr int kSlots = TColorSchema::kSlots;
// "Back0" .. "ForeTwo11"
QString ColorField(int row, int slot);
// "1. Háttér szín", "2.háttérszín", "Betű/Keret szín", "4.szín"
QString RowCaption(int row);
// "A minimumnál kisebb", "Alapszín 1." .. "Alapszín 10.", "A maximumnál nagyobb"
QString SlotCaption(int slot);
} // namespace schema

class TColorSchemaEdit {
public:
    // list may be null (colours then come from the row alone).
    TColorSchemaEdit(TDataSet &colorSchemaT, TColorSchemaList *list);

    // Puts the row into edit state unless it is being edited or inserted.
    void Begin();
    bool Inserting() const { return inserting_; }

    TColor Color(int row, int slot) const;
    void SetColor(int row, int slot, TColor c);
    // Switch points 1..8, percent; values outside 0..100 are held at the ends.
    double Exchange(int i) const;
    void SetExchange(int i, double v);
    // 2..10; the table rule spreads the switch points.
    int MaxColors() const;
    void SetMaxColors(int n);

    // The colours of a test value between 0 and 100 for the previews: the
    // list's schema is refreshed from the row first, so pages show the
    // colours being edited.
    TMyColorArray PreviewColors(double value);

    // OK posts the row (the table rule refreshes the list). Anything else
    // cancels it and re-reads the stored row into the list; a row that was
    // never stored leaves no schema behind.
    void End(bool ok);

private:
    int rowID() const;

    TDataSet &t_;
    TColorSchemaList *list_;
    bool inserting_ = false;
    bool previewed_ = false;     // the list got a schema from the unposted row
    int previewID_ = 0;
    bool listedBefore_ = false;  // the list held the row's schema at Begin
};

} // namespace tv
