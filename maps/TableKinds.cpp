// The table control (ControlType '8', DisplayContent 4): its creator, its
// handlers and its value push.
#include "app/core/MainForm.h"
#include "charts/runtime/MapChart.h"
#include "common/DelphiFmt.h"
#include "controls/Abra.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/BuildContext.h"
#include "maps/EntryForms.h"
#include "maps/MapPages.h"
#include "maps/PushKinds.h"
#include "maps/StringGrid.h"
#include <QGuiApplication>
#include <QScreen>

namespace tv {

namespace {
TColor colour(TBuildContext &ctx, const char *column) { return ctx.isNull(column) ? 0 : TColor(ctx.i(column)); }

// The cell, the grid's counts and the cursor's screen go with the hit.
TControlHit tableHit(TMyStringGrid *g, QPoint cell, QPoint global)
{
    TControlHit hit = HitOf(g);
    hit.Cell = cell;
    hit.Cells = QPoint(g->ColCount(), g->RowCount());
    hit.Cursor = global;
    if (const QScreen *s = QGuiApplication::screenAt(global))
        hit.ScreenArea = s->geometry();
    return hit;
}
} // namespace

QWidget *TMapPages::InsertTableControl(TBuildContext &ctx)
{
    auto *g = ctx.make<TMyStringGrid>();
    g->VarsInBlock = ctx.b("VarsInBlock");
    // Three quarters of the stored size in points, whatever the zoom.
    QFont font = MapFont(ctx.s("FontName"), ctx.b("Bold"), ctx.b("Italic"));
    font.setPixelSize(std::max(1, PointsToPixels(double(RoundHalfAway(ctx.i("FontSize") * 3.0 / 4.0)))));
    g->setFont(font);
    SetTag(g, ctx.ID());
    sizeControl(ctx, g, !ctx.isNull("Width"), 320, 120, true, false);

    // A format field that is no whole number, or a count above the limit,
    // fails the table as a whole.
    TTableDesc desc = ParseTableDesc(ctx.s("Caption"), ctx.s("CaptionValue"),
                                     calc(ctx, QStringLiteral("Grafikonszám"), "CaptionValueMax"),
                                     calc(ctx, QStringLiteral("Törés pontok száma"), "CaptionValueMin"));
    ReadSchemaCaptions(desc);
    g->SetDesc(desc);
    if (desc.FixedCols && desc.FixedRows)
        g->SetCell(0, 0, ctx.s("Fejlec"));
    if (desc.FixedRows)
        for (int i = 0; i < desc.DataCols; ++i)
            g->SetCell(i + desc.FixedCols, 0, desc.Cols[i].Caption);
    if (desc.FixedCols)
        for (int i = 0; i < desc.DataRows; ++i)
            g->SetCell(0, i + desc.FixedRows, desc.Rows[i].Caption);

    g->FixHint = ctx.s("Hint");
    TMainForm *core = core_;
    g->OnClick = [core](TMyStringGrid *grid, QPoint cell, QPoint global) {
        core->StringGridClick(tableHit(grid, cell, global));
    };
    g->OnDblClick = [core](TMyStringGrid *grid, QPoint cell, QPoint global) {
        core->StringGridDblClick(tableHit(grid, cell, global));
    };
    g->NoFrame = ctx.b("NoFrame");
    g->SetColors(colour(ctx, "Color1"), colour(ctx, "Color2"), colour(ctx, "Color3"), colour(ctx, "Color4"));
    g->RowByRow = ctx.b("RowByRow");
    g->RowSettings = ctx.i("RowSettings");
    g->VarItemId = ctx.i("Alignment");
    return g;
}

// One variable per data cell, in the order the actions take them.
void PushTableValues(TMainForm *core, QWidget *control)
{
    auto *g = qobject_cast<TMyStringGrid *>(control);
    if (!g || !core->Vars)
        return;
    const TTableDesc &d = g->Desc();
    const QList<TVar *> run = MapChartVariables(*core->Vars, g->VarItemId, d.DataCols * d.DataRows, g->VarsInBlock);
    for (int n = 0; n < run.size(); ++n) {
        const QPoint cell = d.CellOfIndex(g->RowByRow, n);
        g->SetCell(cell.x(), cell.y(),
                   TableCellText(d, g->RowSettings, cell.x() - d.FixedCols, cell.y() - d.FixedRows, *run[n]));
    }
}

} // namespace tv
