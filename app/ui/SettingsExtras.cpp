#include "app/ui/SettingsExtras.h"
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/MapsSetPage.h"
#include "app/ui/SettingsFieldEdits.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "controls/NamedWidgets.h"
#include "database/Dm.h"
#include <QBoxLayout>
#include <QPushButton>
#include <QTabWidget>

namespace tv {

namespace {
// A row of editors under what the page already shows.
QHBoxLayout *extraRow(QWidget *page)
{
    auto *row = new QHBoxLayout;
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout()))
        box->addLayout(row);
    else if (!page->layout())
        (new QVBoxLayout(page))->addLayout(row);
    return row;
}

QWidget *setPage(TMainFormView *view, const char *name)
{
    for (int i = 0; i < view->SetPages->count(); ++i)
        if (view->SetPages->widget(i)->objectName() == QLatin1String(name))
            return view->SetPages->widget(i);
    return nullptr;
}
} // namespace

void InstallSettingsExtras(TMainFormView *view)
{
    TMainForm *core = view->Core();
    auto fontButton = [core](QWidget *parent, QHBoxLayout *row, const char *name, TMainForm::TFontButton which) {
        QPushButton *b = NamedButton(parent, name, QStringLiteral("Font"));
        row->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, core, [core, which] { core->FontBtnClick(which); });
    };
    if (QWidget *terkep = setPage(view, "TerkepSetTab")) {
        QWidget *host = terkep->findChild<TMapsSetPage *>();
        host = host ? host : terkep;
        QHBoxLayout *row = extraRow(host);
        fontButton(host, row, "MapsTreeFontBtn", TMainForm::TFontButton::MapsTree);
        fontButton(host, row, "MapsPagesFontBtn", TMainForm::TFontButton::MapsPages);
        QPushButton *size = NamedButton(host, "DisplaySizeBtn", QStringLiteral("Képernyő méret"));
        row->addWidget(size);
        row->addStretch(1);
        QObject::connect(size, &QPushButton::clicked, view, [view, core] {
            ShowFelbontasForm(Dm ? Dm->FelbontasT : nullptr, view, [core](int id) { core->DisplaySizeChosen(id); });
        });
        if (auto *maps = terkep->findChild<TMapsSetPage *>())
            QObject::connect(maps->GrafikonTreeFontBtn, &QPushButton::clicked, core,
                             [core] { core->FontBtnClick(TMainForm::TFontButton::GrafikonTree); });
    }
    if (QWidget *grafikon = setPage(view, "SetGrafikonTab")) {
        QHBoxLayout *row = extraRow(grafikon);
        fontButton(grafikon, row, "GrafikonPagesFontBtn", TMainForm::TFontButton::GrafikonPages);
        row->addStretch(1);
    }
    if (QWidget *events = setPage(view, "cxTabSheet2")) {
        QHBoxLayout *row = extraRow(events);
        fontButton(events, row, "AlarmFontBtn", TMainForm::TFontButton::Alarm);
        auto *binding = new TSettingsBinding(events);
        row->addWidget(binding->Check(events, QStringLiteral("AlarmWindowStayOnTop"), QStringLiteral("Riasztás ablak felül")));
        row->addStretch(1);
    }
}

} // namespace tv
