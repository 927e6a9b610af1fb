#pragma once
// The chart and table dialog's data without widgets: the code lists, the
// column and row definitions of a table control (tab-separated lines in
// Controls.Caption and Controls.CaptionValue) and the defaults each kind
// puts into its row.

#include "designer/runtime/PropertyFields.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

class TDataSet;
class TMemTable;

struct TCodeItem {
    Variant Code;
    QString Text;
};

// "Grafikon típusa": DisplayContent 0..4 (4: the table).
const QList<TFieldCode> &ChartKindCodes();
// "X idő intervallum": the chart time windows' IntervallT keys, 1 to 48 hours.
const QList<TCodeItem> &ChartIntervalItems();
// The cell formats of a definition: the value formats, then LEDs, a check
// mark and a variable text (15..23).
const QList<TFieldCode> &ChartCellFormatCodes();
// Relacio: "-", "<", ">".
const QList<TCodeItem> &ChartRelationItems();
// RowSettings 0..2.
const QList<TFieldCode> &ChartRowSettingCodes();
// The index of the item whose code equals `code` (numbers by value); -1 none.
int ItemIndex(const QList<TCodeItem> &items, const Variant &code);

// One column (Size: Width) or row (Size: Height) definition.
struct TChartDef {
    QString Fejlec;
    QString Dimenzio;
    Variant VarType = Variant(-1);
    QString Sgszveg;
    QString Relacio = QStringLiteral("-");
    Variant CaptionSchemaID;
    Variant Size = Variant(0);
    bool ReadOnly = false;
    bool operator==(const TChartDef &) const = default;
};

// The stored text: one line per definition, its eight fields in the stored
// order split by TAB, each line ending with a line break.
QList<TChartDef> ParseChartDefs(const QString &text);
QString ChartDefsText(const QList<TChartDef> &defs);
// `defs` cut or padded with new definitions to `count` (negative: 0).
void ResizeChartDefs(QList<TChartDef> &defs, int count);

// The memory table of definitions the grids and the record editor show;
// `sizeField` "Width" for columns, "Height" for rows.
void DefineChartDefTable(TMemTable &t, const QString &sizeField);
void LoadChartDefTable(TMemTable &t, const QList<TChartDef> &defs);
QList<TChartDef> ChartDefTableRows(TMemTable &t);
// The rows of `t` follow `count`: removed from the end, new ones appended.
void ResizeChartDefTable(TMemTable &t, int count);

// What choosing or showing a kind writes into the current Controls row
// (in edit or insert state).
void ApplyChartKind(TDataSet &controls, int kind);
// Which X and break point editors a kind leaves enabled.
struct TChartKindEditors {
    bool ChartPage = true;     // else the table page
    bool XEditors = false;     // X dimension, limits, increment, date
    bool BreakPoints = false;  // break point count, fixed ones, "X érték lehet azonos"
    bool Interval = false;     // "X idő intervallum"
};
TChartKindEditors ChartKindEditors(int kind);

// Which definition columns the grids show for RowSettings, and the page.
struct TChartGridColumns {
    bool ColumnFormat = false;   // column grid's Dimenzio and VarType
    bool ColumnHelp = false;     // column grid's Sgszveg
    bool RowFormat = false;      // row grid's Dimenzio, VarType and Sgszveg
    bool RowsPage = false;       // "Sorok" selected, else "Oszlopok"
};
TChartGridColumns ChartGridColumns(int rowSettings);

// The first variable's text of an ID: "Block.Name", the name alone when the
// block is empty; empty when no such variable.
QString FirstVariableText(const Variant &id);

// The dialog's field map and its lists.
class TChartForm {
public:
    static const QList<TFieldSpec> &Fields();
    static const TFieldSpec &Field(const QString &editor);
    static constexpr int TableKind = 4;
    // The expression edits checked on OK, in order (the first variable last).
    static const QStringList &UjValueEditors();
};

} // namespace tv
