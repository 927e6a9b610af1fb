#include "app/ui/variables/VariablesPage.h"
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/expression_builder/ExpressionFormView.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tv {

void InstallVariablePage(TMainFormView *view)
{
    InstallExpressionBuilder();
    QWidget *page = view->SetPages->findChild<QWidget *>(QStringLiteral("ValuesSetTab"));
    if (!page)
        return;
    auto *lay = qobject_cast<QVBoxLayout *>(page->layout());
    if (!lay && !page->layout())
        lay = new QVBoxLayout(page);
    if (!lay)
        return;
    auto *bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("ValuesSetBtnPanel"));
    auto *barLay = new QHBoxLayout(bar);
    barLay->setContentsMargins(0, 0, 0, 0);
    TMainForm *core = view->Core();
    auto button = [&](const char *name, const QString &caption, auto handler) {
        auto *b = new QPushButton(caption, bar);
        b->setObjectName(QLatin1String(name));
        QObject::connect(b, &QPushButton::clicked, core, handler);
        barLay->addWidget(b);
    };
    button("UjValueBtn", QStringLiteral("Új változó"), [core] { core->UjValueBtnClick(); });
    button("CopyValueBtn", QStringLiteral("Duplikál"), [core] { core->CopyValueBtnClick(); });
    button("UjValueTableBtn", QStringLiteral("Új táblázat"), [core] { core->UjValueTableBtnClick(); });
    barLay->addStretch(1);
    lay->insertWidget(0, bar);
    if (lay->count() == 1)
        lay->addStretch(1);
}

} // namespace tv
