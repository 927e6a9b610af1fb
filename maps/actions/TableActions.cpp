// The table control's clicks: the variable of the cell, its pop-up chart,
// its caption menu and its entry window with the cell's limits.
#include "app/core/MainForm.h"
#include "charts/runtime/MapChart.h"
#include "database/vars/Var.h"
#include "maps/actions/MapActions.h"
#include "maps/runtime/TableControl.h"

namespace tv {

// Result of resolving one click, valid only after tableCell returned true. var is an element of
// run, and the struct deletes none of these pointers. dataCol and dataRow count from the first
// cell after the fixed columns and rows.
struct TMapActions::TTableHit {
    TRowData row;
    TTableDesc desc;
    QList<TVar *> run;   // the variables of the cells, as the push fills them
    TVar *var = nullptr;
    int dataCol = 0, dataRow = 0;
    bool rowByRow = false;
    int rowSettings = 0;
};

bool TMapActions::tableCell(const TControlHit &hit, TTableHit &t) const
{
    if (!locate(hit.ID, t.row) || !core_->Vars)
        return false;
    // Alignment carries the ID of the table's first variable here, from which the whole run is
    // built.
    const int first = t.row.i("Alignment");
    if (t.row.isNull("Alignment") || !core_->Vars->GetVarByID(first))
        return false;
    t.desc = TableDescOfGrid(t.row.s("Caption"), t.row.s("CaptionValue"), hit.Cells.x(), hit.Cells.y());
    t.rowByRow = t.row.b("RowByRow");
    t.rowSettings = t.row.i("RowSettings");
    const int n = t.desc.CellIndex(t.rowByRow, hit.Cell.x(), hit.Cell.y());
    if (n < 0)
        return false;
    t.run = MapChartVariables(*core_->Vars, first, t.desc.DataCols * t.desc.DataRows, t.row.b("VarsInBlock"));
    // The run can be shorter than the grid: a table of 3 by 4 asks for 12 variables, and if 10
    // come back, cells 10 and 11 have none and the click is ignored.
    if (n >= t.run.size())
        return false;
    t.var = t.run[n];
    t.dataCol = hit.Cell.x() - t.desc.FixedCols;
    t.dataRow = hit.Cell.y() - t.desc.FixedRows;
    return true;
}

void TMapActions::StringGridClick(const TControlHit &hit)
{
    TTableHit t;
    if (!tableCell(hit, t))
        return;
    TVar &v = *t.var;
    // A cell that can't be written shows its variable's chart instead. This is decided before
    // allowed is asked, which guards only the menu.
    if (v.ReadOnly || TableCellReadOnly(t.desc, t.dataCol, t.dataRow)) {
        core_->PopupMap(true, v.ID);
        return;
    }
    // The captions come from the column's schema with setting 1 and from the row's with 2. Other
    // settings leave 0, so no menu opens.
    int schema = 0;
    if (t.rowSettings == 1)
        schema = t.desc.Col(t.dataCol).SchemaID;
    else if (t.rowSettings == 2)
        schema = t.desc.Row(t.dataRow).SchemaID;
    if (schema <= 0 || !allowed(t.row, hit))
        return;
    auto menu = std::make_shared<TMenuLogic>();
    menu->Set(this, hit, v.ID, v.ID, t.row.s("Rights"));
    menu->AtCursor = true;
    const QStringList captions = CaptionSchemaLines(schema);
    const int current = v.AsInteger();
    for (int i = 0; i < captions.size(); ++i) {
        // Each menu row carries its caption's index, which is compared with the variable's value.
        // A value outside the list preselects nothing.
        menu->Rows << TMenuLogic::TRow{captions[i], QString(), i};
        if (i == current)
            menu->Selected = i;
    }
    views_->ShowMenu(menu);
}

void TMapActions::StringGridDblClick(const TControlHit &hit)
{
    TTableHit t;
    if (!tableCell(hit, t))
        return;
    if (t.var->ReadOnly || TableCellReadOnly(t.desc, t.dataCol, t.dataRow) || !allowed(t.row, hit))
        return;
    // The limits are looked up with grid coordinates, fixed cells included, while
    // TableCellReadOnly above takes data coordinates.
    const TCellLimits l = TableCellLimits(t.desc, t.rowSettings, t.rowByRow, hit.Cell.x(), hit.Cell.y(), t.run);
    ModVarItem2(t.var->ID, l.Fmt, hit, l.Min, l.Max);
}

} // namespace tv
