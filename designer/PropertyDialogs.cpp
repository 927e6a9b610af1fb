/*
 * Maps each dialog kind to a function that opens it, and runs that function with the caller's
 * dataset added to a shared context. Constructing a TPropertyDialogs registers the built-in
 * dialogs, so Open can be used right away.
 */
#include "designer/PropertyDialogs.h"

#include "app/core/MainForm.h"
#include "designer/ButtonFormView.h"
#include "designer/ImageFormView.h"
#include "designer/LabelFormView.h"
#include "designer/ShapeFormView.h"
#include "designer/BarGraphFormView.h"
#include "designer/MeterFormView.h"
#include "designer/ValueFormView.h"
#include "designer/ChartFormView.h"
#include <QHash>

namespace tv {

namespace {
QHash<int, TPropertyDialogOpen> &registry()
{
    // Created on first use, so registering works even during static initialisation.
    static QHash<int, TPropertyDialogOpen> r;
    return r;
}
} // namespace

void RegisterPropertyDialog(TPropertyDialog kind, TPropertyDialogOpen open) { registry().insert(int(kind), std::move(open)); }

bool PropertyDialogRegistered(TPropertyDialog kind) { return registry().contains(int(kind)); }

void RegisterBuiltInPropertyDialogs()
{
    // A second opener must not register again, as that would overwrite replacements made since.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeDialog();
    RegisterButtonDialog();
    RegisterBarGraphDialog();
    RegisterImageDialog();
    RegisterLabelDialog();
    RegisterMeterDialog();
    RegisterValueDialog();
    RegisterChartDialog();
}

TPropertyDialogs::TPropertyDialogs(TPropertyDialogContext base) : base_(std::move(base)) { RegisterBuiltInPropertyDialogs(); }

void TPropertyDialogs::Open(TPropertyDialog dialog, TDataSet &controls, std::function<void(bool ok)> done)
{
    const auto it = registry().constFind(int(dialog));
    // An empty function counts as unregistered too.
    if (it == registry().constEnd() || !*it) {
        done(false);
        return;
    }
    // A copy, so base_ never holds on to one call's dataset.
    TPropertyDialogContext ctx = base_;
    ctx.Controls = &controls;
    (*it)(ctx, std::move(done));
}

} // namespace tv
