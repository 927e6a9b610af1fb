/*
 * Puts the PLC page and the variables page into their settings tabs and connects their buttons to
 * the main window's core. InstallVariablePage sets up the expression builder and the admin
 * dialogs, then places each page with PlaceIn and wires it with On. The click handlers hold no
 * logic of their own and only forward to the core. A page that cannot be placed is left out
 * together with its connections, without affecting the other one.
 */
#include "app/ui/variables/VariablesPage.h"
#include "app/core/MainForm.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include "app/ui/GridBinding.h"
#include "app/ui/MainFormView.h"
#include "app/ui/expression_builder/ExpressionFormView.h"
#include "database/Dm.h"
#include "settings/AdminDialogViews.h"
#include "settings/AdminPages.h"
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {

// The page widget in its tab, above what the tab holds already.
template <class Page> Page *PlaceIn(TMainFormView *view, const char *tab)
{
    QWidget *w = view->SetPages->findChild<QWidget *>(QLatin1String(tab));
    if (!w)
        return nullptr;
    auto *lay = qobject_cast<QVBoxLayout *>(w->layout());
    // A tab without a layout gets a vertical one. A tab with another kind of layout is left alone
    // and gets no page, because a widget cannot take a second layout and the insertion below needs
    // a QVBoxLayout.
    if (!lay && !w->layout())
        lay = new QVBoxLayout(w);
    if (!lay)
        return nullptr;
    auto *page = new Page(w);
    // Index 0 puts the page above the existing content, and stretch 1 gives it the spare height.
    lay->insertWidget(0, page, 1);
    return page;
}

// The core is the context object of the connection, so Qt drops the connection when the core is
// destroyed and the pointer captured by the handler is not used after that.
template <class F> void On(QPushButton *b, TMainForm *core, F handler)
{
    QObject::connect(b, &QPushButton::clicked, core, handler);
}

} // namespace

void InstallVariablePage(TMainFormView *view)
{
    InstallExpressionBuilder();
    TMainForm *core = view->Core();
    // The host and the dataset are looked up inside the lambdas, when a dialog asks for them and
    // not now, so Dm must be set by the time an expression is edited. The address of NewValueForm
    // is taken at once and is valid only as long as the core.
    InstallAdminDialogs(view, [core] { return core->AdminHost(); }, &core->NewValueForm,
                        [](const QString &field, std::function<void(bool)> done) {
                            EditExpression(Dm->NewValuesT, field, true, std::move(done));
                        });

    if (auto *p = PlaceIn<TPlcPage>(view, "PLCTab")) {
        On(p->HVACImportBtn, core, [core] { core->HVACImportBtnClick(); });
        On(p->PlcNewBtn, core, [core] { core->PlcNewBtnClick(); });
        On(p->PlcModBtn, core, [core] { core->PlcModBtnClick(); });
        On(p->PlcDelBtn, core, [core] { core->PlcDelBtnClick(); });
        On(p->PlcUndoBtn, core, [core] { core->PlcUndoBtnClick(); });
        On(p->PlcRedoBtn, core, [core] { core->PlcRedoBtnClick(); });
        On(p->PlcOpenBtn, core, [core] { core->PlcOpenBtnClick(); });
        On(p->PlcClockUploadBtn, core, [core] { core->PlcClockUploadBtnClick(); });
        QObject::connect(p->PlcView, &QTableView::doubleClicked, core, [core] { core->PlcViewCellDblClick(); });
        // The factory passes the PlcCellInvisible rule along with each model it builds, so the
        // rule is not lost when the grid gets a new model.
        SetGridModelFactory(p->PlcView, [](TDataSet *ds, QObject *parent) {
            return TPlcPage::GridModel(ds, &TMainForm::PlcCellInvisible, parent);
        });
    }
    if (auto *p = PlaceIn<TValuesSetPage>(view, "ValuesSetTab")) {
        On(p->UjValueBtn, core, [core] { core->UjValueBtnClick(); });
        On(p->CopyValueBtn, core, [core] { core->CopyValueBtnClick(); });
        On(p->UjValueTableBtn, core, [core] { core->UjValueTableBtnClick(); });
        On(p->ModValueBtn, core, [core] { core->ModValueBtnClick(); });
        // Unlike the other handlers, this one passes data: the IDs selected on the page at the
        // moment of the click.
        On(p->DelValueBtn, core, [core, p] { core->DelValueBtnClick(p->SelectedIDs()); });
        On(p->MoveValuesBtn, core, [core] { core->MoveValuesBtnClick(); });
        On(p->CopyVarTableBtn, core, [core] { core->CopyVarTableBtnClick(); });
        On(p->DelVarTableBtn, core, [core] { core->DelVarTableBtnClick(); });
        On(p->ToolButton7, core, [core] { core->ToolButton7Click(); });
        On(p->ToolButton14, core, [core] { core->ToolButton14Click(); });
        On(p->SearchSameAddressBtn, core, [core] { core->SearchSameAddressBtnClick(); });
        SetGridModelFactory(p->ValuesSetView, &TValuesSetPage::GridModel);
    }
}

} // namespace tv
