#pragma once
// Colour schemas as the map screens use them to colour controls by value:
// one TColorSchema per ColorSchema row, all of them in the main window's
// TColorSchemaList. Data only; the colour computation belongs to the map
// screens.

#include "common/DelphiFmt.h"
#include <array>
#include <memory>
#include <vector>

namespace tv {

class TDataSet;

// back, back two, font, fore two
using TMyColorArray = std::array<TColor, 4>;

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

    // The colours of Value between Min and Max, blended between the stops.
    // Equal limits leave the percentage undefined: clNone, so the caller
    // keeps the colours it has.
    TMyColorArray GetColorArray(float Value, float Max, float Min) const;
    // One colour; Row counted from 1 (1 back .. 4 fore two).
    TColor GetColor(int Row, float Value, float Max, float Min) const;

private:
    TColor colorOf(int row, float p, int lo, int hi) const;
    // The percentage and the segment of Value; false when Max equals Min.
    bool segment(float Value, float Max, float Min, float &p, int &lo, int &hi) const;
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
    // Drops the schema of an ID (a previewed row that was never stored).
    void Remove(int id);

    // clNone four times (once) when no schema has the ID.
    TMyColorArray GetColorArray(int ID, float Value, float Max, float Min) const;
    TColor GetColor(int ID, int Row, float Value, float Max, float Min) const;

private:
    std::vector<std::unique_ptr<TColorSchema>> list_;
};

} // namespace tv
