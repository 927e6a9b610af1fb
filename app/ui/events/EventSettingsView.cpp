/*
 * Builds the settings page for event groups, event conditions, sounds and the acknowledge
 * condition, and passes its button clicks on to TEventSettings, or to TMainForm for the two sound
 * buttons. The constructor only makes and wires widgets; data reach them in Bind, which runs each
 * time the page is shown and needs Dm. The two grids get their models from AttachGrid, the sound
 * edits are tied straight to the settings row, and the other settings go through TSettingsBinding.
 */
#include "app/ui/events/EventSettingsView.h"
#include "app/ui/events/EventExpFormView.h"

#include "app/core/MainForm.h"
#include "app/core/events/EventSettings.h"
#include "app/notify/NotifySettings.h"
#include "app/ui/PageWidgets.h"
#include "app/ui/SettingsFieldEdits.h"
#include "app/ui/events/EventsPageView.h"
#include "common/UiHooks.h"
#include "controls/DbPathEdits.h"
#include "database/Dm.h"
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv {

namespace {

// Shows the named fields in this order and hides the others.
void ShowColumns(QTableView *view, const QStringList &names)
{
    // The cast also accepts TStyledDataSetModel, which AttachGrid sets, as it derives from
    // TDataSetModel. Without a dataset there are no field names to match, so the view is left as
    // it is.
    auto *model = qobject_cast<TDataSetModel *>(view->model());
    if (!model || !model->DataSet())
        return;
    QHeaderView *h = view->horizontalHeader();
    // A model column is not taken as a field number: FieldIndex turns one into the other before
    // the name is read.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString name = model->DataSet()->Fields(model->FieldIndex(c))->FieldName();
        view->setColumnHidden(c, !names.contains(name, Qt::CaseInsensitive));
    }
    // The next visual place to fill. If ID stands at 0 and Inactive at 3, the list Inactive, ID
    // first moves 3 to 0, which pushes ID to 1, where it stays. A name without a column does not
    // advance the count, so it leaves no gap.
    int target = 0;
    for (const QString &n : names)
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->DataSet()->Fields(model->FieldIndex(c))->FieldName().compare(n, Qt::CaseInsensitive) == 0) {
                // The visual index is asked for anew each time, because every earlier move may
                // have shifted this column.
                h->moveSection(h->visualIndex(c), target++);
                break;
            }
}

// Pairs of caption and mask split by bars. Browse in SoundEdit does not read this text but passes
// its own list, so a new sound type has to be added in both places.
const QString SoundFilter =
    QStringLiteral("Hangok(*.wav;*.mp3;*.ogg)|*.wav;*.mp3;*.ogg|Minden fájl (*.*)|*.*");

// The field name becomes the object name, and Bind later hands that same name to SetDataField.
// Renaming the widget would therefore tie it to another field.
TDbFilenameEdit *SoundEdit(QWidget *parent, const char *field)
{
    auto *e = new TDbFilenameEdit(parent);
    e->setObjectName(QString::fromLatin1(field));
    e->Filter = SoundFilter;
    // The program's file chooser (the prompt hook), in Qt's filter form.
    e->Browse = [](const QString &start) {
        // The chooser works on a copy of the starting path; when it is refused, the result is an
        // empty string and not that path.
        QString f = start;
        return UserPrompt().OpenFileName(QStringLiteral("Hang"),
                                         QStringLiteral("Hangok (*.wav *.mp3 *.ogg);;Minden fájl (*)"), f)
                   ? f
                   : QString();
    };
    return e;
}

} // namespace

TEventSettingsView::TEventSettingsView(TMainForm *core, QWidget *parent)
    : QWidget(parent), core_(core), binding_(new TSettingsBinding(this))
{
    setObjectName(QStringLiteral("EventSettingsPage"));
    TEventSettings *logic = core->EventSettings();
    InstallEventExpForm(core);
    auto *lay = new QVBoxLayout(this);

    auto *groups = new QGroupBox(QStringLiteral("Esemény csoportok"), this);
    auto *gl = new QHBoxLayout(groups);
    EventGroupView = Grid(groups, "EventGroupView");
    gl->addWidget(EventGroupView, 1);
    auto *gb = new QVBoxLayout;
    NewEventBtn = Button(groups, "NewEventBtn", QStringLiteral("Új csoport"));
    ModEventBtn = Button(groups, "ModEventBtn", QStringLiteral("Módosít"));
    DelEventBtn = Button(groups, "DelEventBtn", QStringLiteral("Töröl"));
    for (QPushButton *b : {NewEventBtn, ModEventBtn, DelEventBtn})
        gb->addWidget(b);
    gb->addStretch(1);
    gl->addLayout(gb);

    auto *sounds = new QWidget(groups);
    auto *form = new QFormLayout(sounds);
    // The edit and button pointers come in by reference, so each call fills the members named in
    // it. Capturing locals by reference holds because the lambda is called only inside this
    // constructor.
    auto soundRow = [&](const QString &label, TDbFilenameEdit *&edit, const char *field, QToolButton *&play,
                        const char *playName) {
        edit = SoundEdit(sounds, field);
        play = new QToolButton(sounds);
        play->setObjectName(QString::fromLatin1(playName));
        play->setText(QStringLiteral("▶"));
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(play);
        form->addRow(label, row);
    };
    soundRow(QStringLiteral("Riasztás hang"), AlarmSound, "AlarmSound", SpeedButton1, "SpeedButton1");
    form->addRow(QStringLiteral("Ismétlés"), binding_->Spin(sounds, QStringLiteral("AlarmSoundRepeat"), 0, 9999));
    soundRow(QStringLiteral("Esemény hang"), EventSound, "EventSound", SpeedButton2, "SpeedButton2");
    form->addRow(QStringLiteral("Ismétlés "), binding_->Spin(sounds, QStringLiteral("EventSoundRepeat"), 0, 9999));
    form->addRow(binding_->Check(sounds, QStringLiteral("EventBeep"), QStringLiteral("Pc speaker beep")));
    form->addRow(binding_->Check(sounds, QStringLiteral("AlarmNino"), QStringLiteral("Pc speaker nino")));
    NyugtazasFeltetel = binding_->Text(sounds, QStringLiteral("AcknoledgeEvent"));
    NyugtazasFeltetel->setObjectName(QStringLiteral("NyugtazasFeltetel"));
    // QLineEdit has no double click signal, so the click is caught in eventFilter.
    NyugtazasFeltetel->installEventFilter(this);
    NyugtazasFeltetelButton = new QToolButton(sounds);
    NyugtazasFeltetelButton->setObjectName(QStringLiteral("NyugtazasFeltetelButton"));
    NyugtazasFeltetelButton->setText(QStringLiteral("…"));
    auto *ack = new QHBoxLayout;
    ack->addWidget(NyugtazasFeltetel, 1);
    ack->addWidget(NyugtazasFeltetelButton);
    form->addRow(QStringLiteral("Nyugtázás feltétel"), ack);
    // The settings scroll rather than make the settings page taller.
    auto *scroll = new QScrollArea(groups);
    // Lets the inner widget follow the width of the scroll area; without it the form would keep
    // its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(sounds);
    gl->addWidget(scroll, 1);
    lay->addWidget(groups, 1);

    auto *conds = new QGroupBox(QStringLiteral("Esemény feltételek"), this);
    auto *cl = new QVBoxLayout(conds);
    auto *cb = new QHBoxLayout;
    NewEventExpBtn = Button(conds, "NewEventExpBtn", QStringLiteral("Új esemény feltétel"));
    ModEventExpBtn = Button(conds, "ModEventExpBtn", QStringLiteral("Módosít"));
    DelEventExpBtn = Button(conds, "DelEventExpBtn", QStringLiteral("Töröl"));
    CopyEventExpBtn = Button(conds, "CopyEventExpBtn", QStringLiteral("Másol"));
    for (QPushButton *b : {NewEventExpBtn, ModEventExpBtn, DelEventExpBtn, CopyEventExpBtn})
        cb->addWidget(b);
    cb->addStretch(1);
    cl->addLayout(cb);
    EventSetView = Grid(conds, "EventSetView");
    cl->addWidget(EventSetView, 1);
    // With stretch 2 against 1 for the groups box, the conditions get about two thirds of the
    // height.
    lay->addWidget(conds, 2);

    connect(NewEventBtn, &QPushButton::clicked, logic, &TEventSettings::NewEventBtnClick);
    connect(ModEventBtn, &QPushButton::clicked, logic, &TEventSettings::ModEventBtnClick);
    connect(DelEventBtn, &QPushButton::clicked, logic, &TEventSettings::DelEventBtnClick);
    connect(NewEventExpBtn, &QPushButton::clicked, logic, &TEventSettings::NewEventExpBtnClick);
    connect(ModEventExpBtn, &QPushButton::clicked, logic, &TEventSettings::ModEventExpBtnClick);
    connect(DelEventExpBtn, &QPushButton::clicked, logic, &TEventSettings::DelEventExpBtnClick);
    connect(CopyEventExpBtn, &QPushButton::clicked, logic, &TEventSettings::CopyEventExpBtnClick);
    connect(NyugtazasFeltetelButton, &QToolButton::clicked, logic,
            &TEventSettings::NyugtazasFeltetelPropertiesButtonClick);
    connect(SpeedButton1, &QToolButton::clicked, core, &TMainForm::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, core, &TMainForm::SpeedButton2Click);
}

void TEventSettingsView::Bind()
{
    // Without Dm nothing is bound or refreshed; a later show tries again.
    if (!Dm)
        return;
    // A grid that already has a model keeps it, so showing the page again does not rebuild the
    // rows.
    if (!EventGroupView->model())
        AttachGrid(EventGroupView, Dm->EventGroupT);
    if (!EventSetView->model())
        AttachGrid(EventSetView, Dm->EventExpT);
    // Also over a model the page change bound meanwhile.
    ShowColumns(EventSetView, {"Inactive", "ID", "EventGroupID", "StrOn", "AlarmOn", "AlarmOnPhone", "StrOff",
                               "AlarmOff", "AlarmOffPhone", "AlarmOnScan", "AlarmOffScan", "ExpOn", "ExpOff",
                               "EventOff", "MapID"});
    // Without a settings row the sound edits keep the binding they had.
    if (TDataSet *s = SettingsRowOrNull()) {
        for (TDbFilenameEdit *e : {AlarmSound, EventSound}) {
            e->SetDataField(e->objectName());
            e->SetDataSource(s);
        }
    }
    binding_->Refresh();
}

void TEventSettingsView::showEvent(QShowEvent *e)
{
    // Bind runs on every show, so settings changed while the page was hidden are read again.
    QWidget::showEvent(e);
    Bind();
}

bool TEventSettingsView::eventFilter(QObject *o, QEvent *e)
{
    // Returning true ends the event here, so the edit does not also select the word under the
    // mouse. Everything else goes on to the base class.
    if (o == NyugtazasFeltetel && e->type() == QEvent::MouseButtonDblClick) {
        core_->EventSettings()->NyugtazasFeltetelDblClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

} // namespace tv
