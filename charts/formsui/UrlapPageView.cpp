/*
 * Lays out two toolbar and grid pairs from top to bottom, the first for the forms and the second
 * for their items, and connects the buttons to free functions of UrlapPage. The page holds no data
 * and sets no model on its grids; it publishes the widgets as members for others to bind.
 */
#include "charts/formsui/UrlapPageView.h"
#include "charts/forms/UrlapPage.h"

#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv {

TUrlapPageView::TUrlapPageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UrlapPageView"));
    auto *lay = new QVBoxLayout(this);
    // The bar joins the layout at the moment of the call, so the order of the bar and grid calls
    // below is the order on screen.
    auto bar = [&] {
        auto *b = new QToolBar(this);
        lay->addWidget(b);
        return b;
    };
    // Takes a plain function pointer, so a handler gets no page instance. The button is its own
    // connection context, and the connection ends with it.
    auto button = [](QToolBar *b, QToolButton *&out, const char *name, const QString &caption, void (*fn)()) {
        out = new QToolButton(b);
        out->setObjectName(QString::fromLatin1(name));
        out->setText(caption);
        out->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->addWidget(out);
        QObject::connect(out, &QToolButton::clicked, out, [fn] { fn(); });
    };
    // Cells cannot be edited in place. Both grids get stretch 1 and so share the height left by
    // the toolbars equally.
    auto grid = [&](const char *name) {
        auto *g = new QTableView(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lay->addWidget(g, 1);
        return g;
    };
    using namespace UrlapPage;
    QToolBar *forms = bar();
    button(forms, UrlapNewBtn, "UrlapNewBtn", QStringLiteral("Új űrlap"), &UrlapNewBtnClick);
    button(forms, UrlapModBtn, "UrlapModBtn", QStringLiteral("Módosít"), &UrlapModBtnClick);
    button(forms, UrlapDelBtn, "UrlapDelBtn", QStringLiteral("Töröl"), &UrlapDelBtnClick);
    button(forms, PrintUrlap1Btn, "PrintUrlap1Btn", QStringLiteral("Nyomtatvány 1"), &PrintUrlap1BtnClick);
    button(forms, PrintUrlap2Btn, "PrintUrlap2Btn", QStringLiteral("Nyomtatvány 2"), &PrintUrlap2BtnClick);
    button(forms, ToolButton3, "ToolButton3", QStringLiteral("Űrlap táblázat megjelenítése"), &ToolButton3Click);
    UrlapView = grid("UrlapView");
    QToolBar *items = bar();
    button(items, UrlapListNewBtn, "UrlapListNewBtn", QStringLiteral("Új rögzítendő adat"), &UrlapListNewBtnClick);
    button(items, UrlapListModBtn, "UrlapListModBtn", QStringLiteral("Módosít"), &UrlapListModBtnClick);
    button(items, UrlapListDelBtn, "UrlapListDelBtn", QStringLiteral("Töröl"), &UrlapListDelBtnClick);
    button(items, ToolButton11, "ToolButton11", QStringLiteral("Előrébb"), &ToolButton11Click);
    button(items, ToolButton12, "ToolButton12", QStringLiteral("Hátrébb"), &ToolButton12Click);
    UrlapListView = grid("UrlapListView");
}

} // namespace tv
