#pragma once
// Colour schemas as the map screens use them to colour controls by value:
// one TColorSchema per ColorSchema row, all of them in the main window's
// TColorSchemaList. Data only; the colour computation belongs to the map
// screens.

#include "common/DelphiFmt.h"
#include <memory>
#include <vector>

namespace tv {

class TDataSet;

class TColorSchema {
public:
    enum Row { BackRow = 0, BackTwoRow = 1, FontRow = 2, ForeTwoRow = 3 };
    static constexpr int kRows = 4;
    static constexpr int kSlots = 12;   // 0 below the range, 1..10 basic colours, 11 above

    // From the current row of a dataset with the ColorSchema columns.
    explicit TColorSchema(const TDataSet &colorSchemaT);
    // Re-reads the current row (the ID stays).
    void Update(const TDataSet &colorSchemaT);

    int ID = 0;
    // Colors[row][slot]; an empty column reads 0.
    TColor Colors[kRows][kSlots] = {};
    int MaxColor = 0;
    // Switch points in percent: [0] = 0, [1..8] = Exchange1..8, [9] = 100.
    float Exchange[10] = {};
};

class TColorSchemaList {
public:
    TColorSchemaList() = default;
    TColorSchemaList(const TColorSchemaList &) = delete;
    TColorSchemaList &operator=(const TColorSchemaList &) = delete;

    int Count() const { return int(list_.size()); }
    TColorSchema *Items(int i) const { return list_[size_t(i)].get(); }
    TColorSchema *FindID(int id) const;
    // Appends a schema made from the current row.
    TColorSchema *Add(const TDataSet &colorSchemaT);
    // Refreshes the schema of the current row's ID, or appends one.
    TColorSchema *Update(const TDataSet &colorSchemaT);
    void Clear() { list_.clear(); }

private:
    std::vector<std::unique_ptr<TColorSchema>> list_;
};

} // namespace tv
