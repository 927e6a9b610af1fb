/*
 * Adds editors and buttons to settings pages that already exist, looking each page up by object
 * name and skipping its block when the page is not there. Font and screen-size buttons pass their
 * clicks on to TMainForm. The numeric editors on the PLC page belong to a TScanTimeEditors object:
 * it loads them from the settings row when the page is shown, writes changes into the row without
 * posting, and calls ScanTimeSpinExit when an editor is left. The alarm check box goes through
 * TSettingsBinding instead, which posts each change at once.
 */
#include "app/ui/SettingsExtras.h"
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/MapsSetPage.h"
#include "app/ui/SettingsFieldEdits.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "controls/NamedWidgets.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QBoxLayout>
#include <QSignalBlocker>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <cmath>

namespace tv {

namespace {
// A row of editors under what the page already shows.
QHBoxLayout *extraRow(QWidget *page)
{
    auto *row = new QHBoxLayout;
    // A page with a box layout gets the row at its end, and a page with no layout first gets a
    // vertical one. In both cases the layout takes ownership of the row.
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout()))
        box->addLayout(row);
    else if (!page->layout())
        (new QVBoxLayout(page))->addLayout(row);
    return row;
}

// Editors of the settings row that leave it in edit: leaving one posts it
// and the scan period follows (TMainForm::ScanTimeSpinExit). Their values
// are read again whenever the page is shown.
class TScanTimeEditors : public QObject {
public:
    // Being a child of the page, this object lives as long as the page whose events it filters.
    TScanTimeEditors(TMainForm *core, QWidget *page) : QObject(page), core_(core) { page->installEventFilter(this); }

    QDoubleSpinBox *Float(QWidget *parent, const char *field, double min, double max, double step)
    {
        auto *e = new QDoubleSpinBox(parent);
        e->setRange(min, max);
        e->setSingleStep(step);
        e->setDecimals(2);
        // Connected only after the range is set: moving the minimum to 0.1 changes the initial 0,
        // and that change must not reach the settings row.
        add(e, field, &QDoubleSpinBox::valueChanged, [e](double v) { e->setValue(v); });
        return e;
    }
    QSpinBox *Int(QWidget *parent, const char *field, int min, int max)
    {
        auto *e = new QSpinBox(parent);
        e->setRange(min, max);
        // The loaders pass a double for both kinds of editor, so it is rounded here: 23.6 shows as
        // 24.
        add(e, field, &QSpinBox::valueChanged, [e](double v) { e->setValue(int(std::lround(v))); });
        return e;
    }
    void Load()
    {
        // While set, the change handlers return at once, so showing a value does not put the row
        // in edit.
        loading_ = true;
        for (auto &l : loaders_)
            l();
        loading_ = false;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            Load();
        // The event is only observed; passing it on lets the page handle its own show.
        return QObject::eventFilter(o, e);
    }

private:
    // Ties one spin box to one field in three parts: a loader for Load(), a handler that writes
    // each change into the row, and an exit handler. The field name doubles as the object name.
    template <class W, class Signal>
    void add(W *e, const char *field, Signal changed, std::function<void(double)> show)
    {
        const QString name = QLatin1String(field);
        e->setObjectName(name);
        loaders_.push_back([e, name, show] {
            // The row is looked up on each call instead of being kept, so an editor can exist
            // before the row does. Without a row the value is 0, which the spin box pulls up to
            // its minimum, 24 for RestartHours.
            TDataSet *s = SettingsRowOrNull();
            const QSignalBlocker b(e);
            show(s ? s->FieldByName(name)->AsFloat() : 0.0);
        });
        QObject::connect(e, changed, this, [this, name](auto v) {
            TDataSet *s = SettingsRowOrNull();
            if (loading_ || !s)
                return;
            // The first change opens the edit and later ones join it, so several changes can wait
            // in the row for one post.
            if (!s->IsEditing())
                s->Edit();
            // QString::number uses a decimal point whatever the locale is: 0.3 is written as
            // "0.3".
            s->FieldByName(name)->SetAsString(QString::number(v));
        });
        // editingFinished comes on Enter and on loss of focus, even if the value did not change.
        QObject::connect(e, &QAbstractSpinBox::editingFinished, core_, [core = core_] { core->ScanTimeSpinExit(); });
    }
    TMainForm *core_;
    std::vector<std::function<void()>> loaders_;
    bool loading_ = false;
};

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
        // The row goes into the TMapsSetPage inside the tab if there is one, and otherwise into
        // the tab itself.
        QWidget *host = terkep->findChild<TMapsSetPage *>();
        host = host ? host : terkep;
        // Must come before the controls group is added below: on a host without a layout this call
        // creates the one that the group then joins.
        QHBoxLayout *row = extraRow(host);
        fontButton(host, row, "MapsTreeFontBtn", TMainForm::TFontButton::MapsTree);
        fontButton(host, row, "MapsPagesFontBtn", TMainForm::TFontButton::MapsPages);
        QPushButton *size = NamedButton(host, "DisplaySizeBtn", QStringLiteral("Képernyő méret"));
        row->addWidget(size);
        row->addStretch(1);
        QObject::connect(size, &QPushButton::clicked, view, [view, core] {
            // Dm is read at the click, not when the button is built, so the table passed is the
            // one that exists then.
            ShowFelbontasForm(Dm ? Dm->FelbontasT : nullptr, view, [core](int id) { core->DisplaySizeChosen(id); });
        });
        // This button is already part of the map page and only needs its click connected.
        if (auto *maps = terkep->findChild<TMapsSetPage *>())
            QObject::connect(maps->GrafikonTreeFontBtn, &QPushButton::clicked, core,
                             [core] { core->FontBtnClick(TMainForm::TFontButton::GrafikonTree); });
        // The controls of the map pages, bound while the page is shown.
        auto *controls = new QGroupBox(QStringLiteral("Vezérlők"), host);
        auto *controlsLay = new QVBoxLayout(controls);
        controlsLay->addWidget(DataSetGrid(controls, "ControlsView"));
        if (auto *box = qobject_cast<QBoxLayout *>(host->layout()))
            box->addWidget(controls, 1);
    }
    if (QWidget *plc = setPage(view, "PLCTab")) {
        auto *editors = new TScanTimeEditors(core, plc);
        QHBoxLayout *row = extraRow(plc);
        row->addWidget(new QLabel(QStringLiteral("Lekérdezési idő (s)"), plc));
        row->addWidget(editors->Float(plc, "ScanTimeSec", 0.1, 20, 0.1));
        row->addWidget(new QLabel(QStringLiteral("Újraindítás (óra)"), plc));
        // 24 to 720 hours is one to thirty days.
        QSpinBox *restart = editors->Int(plc, "RestartHours", 24, 720);
        restart->setToolTip(QStringLiteral("A program indítás óta eltelt ennyi óra múlva újraindítja a pc-t."));
        row->addWidget(restart);
        row->addWidget(new QLabel(QStringLiteral("PLC hiba (%)"), plc));
        row->addWidget(editors->Int(plc, "PlcStatError", 20, 99));
        row->addStretch(1);
    }
    // The mail timeout posts as it changes; leaving it also runs the exit.
    if (auto *smtp = view->findChild<QSpinBox *>(QStringLiteral("SmtpTimeOut")))
        QObject::connect(smtp, &QAbstractSpinBox::editingFinished, core, [core] { core->ScanTimeSpinExit(); });
    if (QWidget *grafikon = setPage(view, "SetGrafikonTab")) {
        QHBoxLayout *row = extraRow(grafikon);
        fontButton(grafikon, row, "GrafikonPagesFontBtn", TMainForm::TFontButton::GrafikonPages);
        row->addStretch(1);
    }
    if (QWidget *events = setPage(view, "cxTabSheet2")) {
        QHBoxLayout *row = extraRow(events);
        fontButton(events, row, "AlarmFontBtn", TMainForm::TFontButton::Alarm);
        // Owned by the page, so the check box's handler stays alive as long as the page does.
        auto *binding = new TSettingsBinding(events);
        row->addWidget(binding->Check(events, QStringLiteral("AlarmWindowStayOnTop"), QStringLiteral("Riasztás ablak felül")));
        row->addStretch(1);
    }
}

} // namespace tv
