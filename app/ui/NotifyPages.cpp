/*
 * Builds the telephone, GSM modem and e-mail settings pages and places them on the main window's
 * settings tabs. Each page creates its controls in the constructor and binds its grids to the data
 * module the first time it is shown with one present; later shows only refresh the values. Buttons
 * go to the record editor or to the core, and settings fields are kept by a shared kind of
 * binding. The installer also gives the mail queue its hooks for switching pages, taking a
 * screenshot and returning to the pages shown before.
 */
#include "app/ui/NotifyPages.h"
#include "app/ui/PageWidgets.h"
#include "app/audio/SpeechAudioOutput.h"
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "app/notify/Notifications.h"
#include "app/ui/DataSetGrid.h"
#include "app/ui/MainFormView.h"
#include "app/ui/RecordEditorHandOver.h"
#include "app/ui/SerialPortDialog.h"
#include "app/ui/SettingsFieldEdits.h"
#include "common/Clock.h"
#include "database/Dm.h"
#include "database/dataset/DataSetModel.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tv {

namespace {
void Show(QTableView *view, TDataSet *ds) { ShowDataSet(view, ds); }

// True only while the record is being edited or inserted. The group flag handlers use it to avoid
// writing to a record that is merely being read.
bool Editing(TDataSet *ds)
{
    return ds && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
}

// Shown as the wrapped label at the bottom of the telephone page.
const QString HelpText = QStringLiteral(
    "Minden számot annyiszor hívunk, amennyi a Kísérlet oszlopban áll, Várakozás másodpercenként; "
    "egy csoport hívásai addig folynak, amíg valaki fel nem veszi. Bekapcsolt SMS esetén először SMS "
    "megy, utána jönnek a hívások. Az SMS-t egyszer próbáljuk; ha sikerül, a csoport többi tagja nem kap, "
    "hacsak az SMSAll be nincs kapcsolva. A számokat nemzetközi formában, plusz jel nélkül adja meg "
    "(országkód, majd előfizetői szám).");
} // namespace

// The binding is made here, before the derived constructors run, because they create their fields
// through it.
TNotifyPageView::TNotifyPageView(TMainForm *core, QWidget *parent)
    : QWidget(parent), core_(core), binding_(new TSettingsBinding(this))
{
}

void TNotifyPageView::showEvent(QShowEvent *e)
{
    // Bind comes before the base handler, so the controls already hold current values when the
    // page appears. It runs at every show and must bear being repeated.
    Bind();
    QWidget::showEvent(e);
}

// --- Telefon -------------------------------------------------------------------------

TTelefonTabView::TTelefonTabView(TMainForm *core, QWidget *parent) : TNotifyPageView(core, parent)
{
    // Only builds and wires the controls; the grids and check boxes are filled in Bind. The object
    // name matters, as the installer derives the scroll area's name from it.
    setObjectName(QStringLiteral("TelefonTabView"));
    auto *lay = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    TelefonGroupView = Grid(this, "TelefonGroupView");
    TelefonView = Grid(this, "TelefonView");
    groups->addWidget(TelefonGroupView);
    groups->addWidget(TelefonView, 2);
    lay->addLayout(groups, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *ujCsoport = Button(this, "UjTelefonGroupBtn", QStringLiteral("Új csoport"));
    QPushButton *javitCsoport = Button(this, "EditTelefonGroupBtn", QStringLiteral("Javít"));
    QPushButton *torolCsoport = Button(this, "DelTelefonBtn", QStringLiteral("Töröl"));
    QPushButton *ujSzam = Button(this, "UjSzamBtn", QStringLiteral("Új szám"));
    QPushButton *javitSzam = Button(this, "ModSzamBtn", QStringLiteral("Javít"));
    QPushButton *torolSzam = Button(this, "DelSzamBtn", QStringLiteral("Töröl"));
    QPushButton *fel = Button(this, "UpSzamBtn", QStringLiteral("Feljebb"));
    QPushButton *le = Button(this, "DownSzamBtn", QStringLiteral("Lejjebb"));
    for (QPushButton *b : {ujCsoport, javitCsoport, torolCsoport, ujSzam, javitSzam, torolSzam, fel, le})
        buttons->addWidget(b);
    lay->addLayout(buttons);
    // Dm is tested at the click, not when the button is made, so the page can exist before the
    // data module does.
    connect(ujCsoport, &QPushButton::clicked, this, [] { if (Dm) RecordEditorNew(Dm->TelefonGroupT); });
    connect(javitCsoport, &QPushButton::clicked, this, [] { if (Dm) RecordEditorEdit(Dm->TelefonGroupT); });
    connect(torolCsoport, &QPushButton::clicked, this, [] { if (Dm) RecordEditorDelete(Dm->TelefonGroupT); });
    connect(ujSzam, &QPushButton::clicked, this, [] { if (Dm) RecordEditorNew(Dm->TelefonT); });
    connect(javitSzam, &QPushButton::clicked, this, [] { if (Dm) RecordEditorEdit(Dm->TelefonT); });
    connect(torolSzam, &QPushButton::clicked, this, [] {
        // The priorities are worked over only when a number was really deleted; a deletion that
        // returns false leaves them untouched.
        if (Dm && RecordEditorDelete(Dm->TelefonT))
            Dm->TelefonPrioritas();
    });
    connect(fel, &QPushButton::clicked, this, [this] { core_->UpSzamBtnClick(); });
    connect(le, &QPushButton::clicked, this, [this] { core_->DownSzamBtnClick(); });

    Telefonalhat = new QCheckBox(QStringLiteral("Telefon hívás engedélyezve"), this);
    Telefonalhat->setObjectName(QStringLiteral("Telefonalhat"));
    SMStKuldhet = new QCheckBox(QStringLiteral("SMS küldés engedélyezve"), this);
    SMStKuldhet->setObjectName(QStringLiteral("SMStKuldhet"));
    // Ties a check box to a core method that takes the new state and returns false when the change
    // is refused.
    auto hook = [this](QCheckBox *box, bool (TMainForm::*click)(bool)) {
        connect(box, &QCheckBox::toggled, this, [this, box, click](bool on) {
            if (!(core_->*click)(on)) {
                // If the box is ticked and the core answers false, it is unticked here. Without
                // the blocker that would fire toggled again and ask the core about the opposite
                // change.
                QSignalBlocker b(box);   // cancelled: back without asking again
                box->setChecked(!on);
            }
        });
    };
    hook(Telefonalhat, &TMainForm::TelefonalhatClick);
    hook(SMStKuldhet, &TMainForm::SMStKuldhetClick);
    auto *checks = new QHBoxLayout;
    checks->addWidget(Telefonalhat);
    checks->addWidget(SMStKuldhet);
    lay->addLayout(checks);

    auto *speech = new QFormLayout;
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // activated comes only from the user's own choice, so refilling the list does not reach the
    // core this way.
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) { core_->ComboBox1Click(ComboBox1->itemText(i)); });
    connect(core_, &TMainForm::speechVoicesChanged, this, [this](const QStringList &voices, int selected) {
        // Clearing and refilling moves the current index several times; the box stays silent until
        // the list and its selection are both in place.
        QSignalBlocker b(ComboBox1);
        ComboBox1->clear();
        ComboBox1->addItems(voices);
        ComboBox1->setCurrentIndex(selected);
    });
    speech->addRow(QStringLiteral("Hang"), ComboBox1);
    speech->addRow(QStringLiteral("Hangerő"), binding_->Slider(this, QStringLiteral("SpeechVolume"), 20, 100, 5));
    speech->addRow(QStringLiteral("Hangmagasság"), binding_->Slider(this, QStringLiteral("SpeechPitch"), -10, 10, 1));
    speech->addRow(QStringLiteral("Sebesség"), binding_->Slider(this, QStringLiteral("SpeechSpeed"), -10, 10, 1));
    lay->addLayout(speech);

    auto *tests = new QHBoxLayout;
    ModemSerialPortBtn = Button(this, "ModemSerialPortBtn", QStringLiteral("GSM Modem soros port"));
    ModemTestBtn = Button(this, "ModemTestBtn", QStringLiteral("Teszt hívás a telefon listán kiválasztott számra"));
    ModemCallTestBtn = Button(this, "ModemCallTestBtn",
                              QStringLiteral("Utolsó riasztás a telefon listán kiválasztott számra (hívás)"));
    ModemSMSTestBtn = Button(this, "ModemSMSTestBtn",
                             QStringLiteral("Utolsó riasztás a telefon listán kiválasztott számra (SMS)"));
    SpeechTestBtn = Button(this, "SpeechTestBtn", QStringLiteral("Beszéd teszt"));
    for (QPushButton *b : {ModemSerialPortBtn, ModemTestBtn, ModemCallTestBtn, ModemSMSTestBtn, SpeechTestBtn})
        tests->addWidget(b);
    lay->addLayout(tests);
    connect(ModemSerialPortBtn, &QPushButton::clicked, this, [this] {
        // The modem is fetched from the core at the click, so nothing of it is held by the page.
        // The modem page opens the same port under the same name.
        OpenPortDialog(*core_->Notifications()->Modem->GSM, QStringLiteral("GSM"), this);
    });
    // The number is read inside the test, at the moment it starts, so it is the one on the current
    // record of the telephone list.
    connect(ModemTestBtn, &QPushButton::clicked, this, [this] {
        RunTest([this] { core_->ModemTestBtnClick(SelectedNumber()); });
    });
    connect(ModemCallTestBtn, &QPushButton::clicked, this, [this] {
        RunTest([this] { core_->ModemCallTestBtnClick(SelectedNumber()); });
    });
    connect(ModemSMSTestBtn, &QPushButton::clicked, this, [this] {
        RunTest([this] { core_->ModemSMSTestBtnClick(SelectedNumber()); });
    });
    connect(SpeechTestBtn, &QPushButton::clicked, this, [this] { core_->SpeechTestBtnClick(); });

    auto *help = new QLabel(HelpText, this);
    help->setObjectName(QStringLiteral("TelefonHelp"));
    help->setWordWrap(true);
    lay->addWidget(help);
}

// Gives the number of the current record in TelefonT, or an empty string when there is no data
// module, open table or record. The tests pass that empty string on to the core, which has to deal
// with it.
QString TTelefonTabView::SelectedNumber() const
{
    if (!Dm || !Dm->TelefonT || !Dm->TelefonT->Active() || Dm->TelefonT->IsEmpty())
        return {};
    return Dm->TelefonT->FieldByName(QStringLiteral("Szam"))->AsString();
}

void TTelefonTabView::RunTest(const std::function<void()> &test)
{
    // All three buttons go off before the test starts, so a second test cannot be started from
    // them while the first one is busy.
    for (QPushButton *b : {ModemTestBtn, ModemCallTestBtn, ModemSMSTestBtn})
        b->setEnabled(false);
    test();
    // A direct test call holds the line until its dialogue ends.
    auto *modem = core_->Notifications()->Modem;
    // Captured by value in the timer's handler below, because this function has returned by the
    // time it is needed.
    auto enable = [this] {
        for (QPushButton *b : {ModemTestBtn, ModemCallTestBtn, ModemSMSTestBtn})
            b->setEnabled(true);
    };
    // A test that started no dialogue, or has already finished it, gives the buttons back at once
    // and needs no timer.
    if (!modem->DialogueRunning())
        return enable();
    // Asks every 200 ms whether the dialogue is over, which leaves the event loop running
    // meanwhile. The page owns the timer, so it goes with the page if that is closed first.
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, modem, enable] {
        if (modem->DialogueRunning())
            return;
        // deleteLater and not delete, since this code is running inside the timer's own signal.
        poll->deleteLater();
        enable();
    });
    poll->start(200);
}

void TTelefonTabView::Bind()
{
    // Done once only. Besides the grids, a second pass would chain the field handlers again and
    // run each of them twice.
    if (!bound_ && Dm) {
        bound_ = true;
        Show(TelefonGroupView, Dm->TelefonGroupT);
        Show(TelefonView, Dm->TelefonT);
        // Group flags: SMSAll implies SMS, no SMS means no SMSAll.
        if (TDataSet *g = Dm->TelefonGroupT) {
            // Chained to whatever handler the field already has.
            auto chain = [g](TField *f, bool onValue, const char *other) {
                // The earlier handler is copied before OnChange is replaced; otherwise it would be
                // lost and the new one could not call it.
                auto previous = f->OnChange;
                f->OnChange = [g, previous, onValue, other](TField &changed) {
                    if (previous)
                        previous(changed);
                    // Acts only when the changed flag takes the value onValue. Ticking SMSAll sets
                    // SMS to true; the handler of SMS waits for false, so the chain stops there.
                    // Clearing SMS sets SMSAll to false, and the handler of SMSAll waits for true.
                    // The two therefore never call each other in a circle.
                    if (Editing(g) && changed.AsBoolean() == onValue)
                        g->FieldByName(QString::fromLatin1(other))->SetAsBoolean(onValue);
                };
            };
            // Either field may be missing from the table; its rule is then left out.
            if (TField *all = g->FindField(QStringLiteral("SMSAll")))
                chain(all, true, "SMS");
            if (TField *sms = g->FindField(QStringLiteral("SMS")))
                chain(sms, false, "SMSAll");
        }
    }
    // Loading the stored states must not fire toggled, because hook would take it for a click and
    // put the question to the core.
    QSignalBlocker a(Telefonalhat), b(SMStKuldhet);
    Telefonalhat->setChecked(core_->Telefonalhat);
    SMStKuldhet->setChecked(core_->SMStKuldhet);
    binding_->Refresh();
}

// --- Gsm -----------------------------------------------------------------------------

TModemTabView::TModemTabView(TMainForm *core, QWidget *parent) : TNotifyPageView(core, parent)
{
    // The form with the settings stands on the left, the modem's text and the call lists on the
    // right. The core's Notifications and its Modem must exist already, since the text object is
    // connected here.
    setObjectName(QStringLiteral("ModemTabView"));
    auto *lay = new QHBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(binding_->Check(this, QStringLiteral("GsmModem"), QStringLiteral("Van Gsm Modem")));
    form->addRow(binding_->Check(this, QStringLiteral("GsmModemReset"), QStringLiteral("Van Gsm Modem Reset  relé")));
    form->addRow(QStringLiteral("Reset init"),
                 binding_->Combo(this, QStringLiteral("GsmResetInit"), {QStringLiteral("<0x51>//ICSE012A")}));
    form->addRow(QStringLiteral("Kikapcsolás"),
                 binding_->Combo(this, QStringLiteral("GsmOff"),
                                 {QStringLiteral("<STX>SET1<ETX>//ArduinoNano+relé"), QStringLiteral("<0x00>//ICSE012A"),
                                  QStringLiteral("<0xff><0x01><0x01>//KMTronics")}));
    form->addRow(QStringLiteral("Bekapcsolás"),
                 binding_->Combo(this, QStringLiteral("GsmOn"),
                                 {QStringLiteral("<STX>SET0<ETX>// Arduino Nano+relé"), QStringLiteral("<0xff>//ICSE012A"),
                                  QStringLiteral("<0xff><0x01><0x00>//KMTronics")}));
    auto *audCh = new QComboBox(this);
    audCh->setObjectName(QStringLiteral("GsmModemAudCh"));
    // An entry's position is not its value: each carries the channel as data. Position 0 holds -1,
    // position 1 holds 0 and position 3 holds 2.
    audCh->addItem(QStringLiteral("Nem támogatott"), -1);
    for (int i = 0; i < 3; ++i)
        audCh->addItem(QStringLiteral("AUDCH=%1").arg(i), i);
    // Posts the entry's data, not its position: choosing "AUDCH=1", at position 2, stores "1".
    // This box is outside the binding, so it posts by itself and Bind loads it by hand.
    connect(audCh, &QComboBox::activated, this,
            [audCh](int i) { PostSetting(QStringLiteral("GsmModemAudCh"), QString::number(audCh->itemData(i).toInt())); });
    form->addRow(QStringLiteral("Audio csatorna"), audCh);
    form->addRow(QStringLiteral("SMS hossz"), binding_->Spin(this, QStringLiteral("SmsLength"), 1, 160));
    QCheckBox *seeMe = binding_->Check(this, QStringLiteral("SeeMeSms"), QStringLiteral("SeeMe SMS küldés"));
    form->addRow(seeMe);
    form->addRow(QStringLiteral("SeeMe url"), binding_->Text(this, QStringLiteral("SeeMeUrl")));
    form->addRow(QStringLiteral("SeeMe Key"), binding_->Text(this, QStringLiteral("SeeMeKey"), true));
    GSMModemPortBtn = Button(this, "GSMModemPortBtn", QStringLiteral("GSM Modem soros port"));
    GsmResetPortBtn = Button(this, "GsmResetPortBtn", QStringLiteral("GSM reset soros port"));
    form->addRow(GSMModemPortBtn);
    form->addRow(GsmResetPortBtn);
    lay->addLayout(form);
    binding_->Changed = [this](const QString &field) {
        // The core's handler changes the settings record between Edit and Post, and the refresh
        // then shows what it wrote. Without a settings record this step is skipped.
        if (field == QLatin1String("SeeMeSms") && SettingsRowOrNull()) {
            TDataSet *s = SettingsRowOrNull();
            s->Edit();
            core_->SeeMeSmsCheckClick();
            s->Post();
            binding_->Refresh();
        }
        // Comes after the post above, so the core judges the telephone tab with the new settings
        // stored. The sign in front of the name says show or hide; the handler in
        // InstallNotifyPages reads it.
        if (field == QLatin1String("GsmModem") || field == QLatin1String("SeeMeSms"))
            emit core_->activePageRequested(core_->TelefonTabVisible() ? QStringLiteral("+TelefonTab")
                                                                        : QStringLiteral("-TelefonTab"));
    };
    connect(GSMModemPortBtn, &QPushButton::clicked, this, [this] {
        OpenPortDialog(*core_->Notifications()->Modem->GSM, QStringLiteral("GSM"), this);
    });
    connect(GsmResetPortBtn, &QPushButton::clicked, this, [this] {
        QSerialPort *reset = core_->Notifications()->Modem->GsmReset;
        // The function passed last closes the reset port and opens it again for reading and
        // writing, because a changed port name is used only when the port is opened.
        OpenPortDialog(*reset, QStringLiteral("GsmReset"), this, [reset] {
            reset->close();
            reset->open(QIODevice::ReadWrite);
        });
    });

    auto *right = new QVBoxLayout;
    GsmMemo = new QPlainTextEdit(this);
    GsmMemo->setObjectName(QStringLiteral("GsmMemo"));
    GsmMemo->setReadOnly(true);
    TGsmMemo *memo = core_->Notifications()->Modem->GsmMemo;
    // GsmMemo is the context of the connection, so it ends with the widget even if the text object
    // lives on. Each change replaces the whole text.
    connect(memo, &TGsmMemo::changed, GsmMemo, [this, memo] { GsmMemo->setPlainText(memo->Text()); });
    right->addWidget(GsmMemo, 1);
    CallPages = new QTabWidget(this);
    CallPages->setObjectName(QStringLiteral("CallPages"));
    HivasView = Grid(this, "HivasView");
    CallDoneView = Grid(this, "CallDoneView");
    CallPages->addTab(HivasView, QStringLiteral("Aktuális hívások"));
    CallPages->addTab(CallDoneView, QStringLiteral("Kimenő hívások"));
    // Connected after both tabs were added, because adding the first one already changes the
    // current index. True means the tab of outgoing calls, at index 1.
    connect(CallPages, &QTabWidget::currentChanged, this, [this](int i) { core_->CallPagesChange(i == 1); });
    right->addWidget(CallPages, 1);
    lay->addLayout(right, 1);
}

void TModemTabView::Bind()
{
    // The grids are attached once; the settings below are loaded at every show.
    if (!bound_ && Dm) {
        bound_ = true;
        Show(HivasView, Dm->HivasT);
        Show(CallDoneView, Dm->CallDoneQ);
    }
    binding_->Refresh();
    // The constructor keeps no member for this box, so it is found by its object name.
    if (auto *audCh = findChild<QComboBox *>(QStringLiteral("GsmModemAudCh"))) {
        TDataSet *s = SettingsRowOrNull();
        TField *f = s ? s->FindField(QStringLiteral("GsmModemAudCh")) : nullptr;
        // A missing record, a missing field and a null all count as -1, "not supported".
        const int ch = f && !f->IsNull() ? int(f->AsInteger()) : -1;
        QSignalBlocker b(audCh);
        // A stored 2 is found at position 3. A value that is not in the list gives -1, which the
        // max turns into position 0.
        audCh->setCurrentIndex(qMax(0, audCh->findData(ch)));
    }
}

// --- email ---------------------------------------------------------------------------

TEmailTabView::TEmailTabView(TMainForm *core, QWidget *parent) : TNotifyPageView(core, parent)
{
    // Three inner tabs: the mail definitions, the SMTP settings and the list of sent mail. The
    // list's query is opened and closed by the tab change at the end of this constructor.
    setObjectName(QStringLiteral("EmailTabView"));
    auto *lay = new QVBoxLayout(this);
    EmailPages = new QTabWidget(this);
    EmailPages->setObjectName(QStringLiteral("EmailPages"));
    lay->addWidget(EmailPages);

    auto *defsPage = new QWidget(this);
    defsPage->setObjectName(QStringLiteral("EmailDefTab"));
    auto *defsLay = new QVBoxLayout(defsPage);
    EmailView = Grid(defsPage, "EmailView");
    defsLay->addWidget(EmailView, 1);
    auto *defButtons = new QHBoxLayout;
    NewMailBtn = Button(defsPage, "NewMailBtn", QStringLiteral("Új email"));
    ModMailBtn = Button(defsPage, "ModMailBtn", QStringLiteral("Módosít"));
    DelMailBtn = Button(defsPage, "DelMailBtn", QStringLiteral("Töröl"));
    SendMailBtn = Button(defsPage, "SendMailBtn", QStringLiteral("Küldés most"));
    for (QPushButton *b : {NewMailBtn, ModMailBtn, DelMailBtn, SendMailBtn})
        defButtons->addWidget(b);
    defsLay->addLayout(defButtons);
    // Wraps an edit of a mail definition: opens the three lookup queries for the current user,
    // runs the edit and closes them again. The queries are open only while edit() runs, so the
    // edit must be finished when it returns.
    auto withLookups = [](const std::function<void()> &edit) {
        if (!Dm)
            return;
        // Only the pages, charts and forms the user may see are offered.
        QString rights;
        if (Dm->UserNowT && Dm->UserNowT->Active() && !Dm->UserNowT->IsEmpty())
            rights = Dm->UserNowT->FieldByName(QStringLiteral("Rights"))->AsString();
        // Without a logged-in user, or with no rights stored, "0" is bound, so the parameter is
        // never empty.
        if (rights.isEmpty())
            rights = QStringLiteral("0");
        const QList<TSqlQuery *> lookups{Dm->EmailMapQ, Dm->EmailGraphQ, Dm->EmailUrlapQ};
        // An exception from a query or from the edit ends in the catch below without a message, so
        // the closing loop still runs.
        try {
            for (TSqlQuery *q : lookups)
                if (q) {
                    q->SetParam(QStringLiteral("userrights"), Variant(rights));
                    q->Open();
                }
            edit();
        } catch (...) {
        }
        // Goes over all three queries, including those that were not reached when an earlier one
        // failed to open.
        for (TSqlQuery *q : lookups)
            if (q)
                q->Close();
    };
    // The inner lambda may use Dm directly: withLookups returns before calling it when there is no
    // data module.
    connect(NewMailBtn, &QPushButton::clicked, this, [withLookups] { withLookups([] { RecordEditorNew(Dm->EmailT); }); });
    connect(ModMailBtn, &QPushButton::clicked, this, [withLookups] { withLookups([] { RecordEditorEdit(Dm->EmailT); }); });
    connect(DelMailBtn, &QPushButton::clicked, this, [] { if (Dm) RecordEditorDelete(Dm->EmailT); });
    connect(SendMailBtn, &QPushButton::clicked, this, [this] {
        // Needs a current record, because the mail to send is named by its ID.
        if (Dm && Dm->EmailT && Dm->EmailT->Active() && !Dm->EmailT->IsEmpty())
            core_->SendMailBtnClick(Dm->EmailT->FieldByName(QStringLiteral("ID"))->AsInteger());
    });
    EmailPages->addTab(defsPage, QStringLiteral("Email definíciók"));

    auto *smtpPage = new QWidget(this);
    smtpPage->setObjectName(QStringLiteral("SmtpTab"));
    auto *form = new QFormLayout(smtpPage);
    form->addRow(QStringLiteral("SMTP szerver"), binding_->Text(smtpPage, QStringLiteral("SmtpServer")));
    form->addRow(QStringLiteral("Port"), binding_->Text(smtpPage, QStringLiteral("SmtpPort")));
    form->addRow(QStringLiteral("Feladó email címe"), binding_->Text(smtpPage, QStringLiteral("SmtpHdrFrom")));
    form->addRow(QStringLiteral("Felhasználónév"), binding_->Text(smtpPage, QStringLiteral("SmtpUser")));
    form->addRow(QStringLiteral("Jelszó"), binding_->Text(smtpPage, QStringLiteral("SmtpPwd"), true));
    form->addRow(QStringLiteral("Időtúlfutás"), binding_->Spin(smtpPage, QStringLiteral("SmtpTimeOut"), 0, 3600));
    form->addRow(QStringLiteral("Helyi port"), binding_->Text(smtpPage, QStringLiteral("SmtpLocalPort")));
    form->addRow(binding_->Check(smtpPage, QStringLiteral("NoMailInAdmin"),
                                 QStringLiteral("Admin belépéskor a küldés tiltva")));
    SpeedButton3 = Button(smtpPage, "SpeedButton3", QStringLiteral("Alapértelmezett értékek beírása"));
    form->addRow(SpeedButton3);
    connect(SpeedButton3, &QPushButton::clicked, this, [this] {
        // The core writes the default values first; the refresh then brings them into the fields
        // of this tab.
        core_->SpeedButton3Click();
        binding_->Refresh();
    });
    EmailPages->addTab(smtpPage, QStringLiteral("SMTP"));

    auto *listPage = new QWidget(this);
    listPage->setObjectName(QStringLiteral("EmailListTab"));
    auto *listLay = new QVBoxLayout(listPage);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Listázás kezdete"), listPage));
    EmailListaStartTime = new QDateEdit(listPage);
    EmailListaStartTime->setObjectName(QStringLiteral("EmailListaStartTime"));
    EmailListaStartTime->setCalendarPopup(true);
    top->addWidget(EmailListaStartTime);
    BitBtn6 = Button(listPage, "BitBtn6", QStringLiteral("Elküldetlenek törlése"));
    ResendMailBtn = Button(listPage, "ResendMailBtn", QStringLiteral("Újra küldés"));
    top->addWidget(BitBtn6);
    top->addWidget(ResendMailBtn);
    listLay->addLayout(top);
    SentView = Grid(listPage, "SentView");
    listLay->addWidget(SentView, 1);
    EmailPages->addTab(listPage, QStringLiteral("Elküldött emailek"));
    // The list starts at midnight of the chosen day. This also runs when the tab change below sets
    // the date, so the query is opened from here in both cases.
    connect(EmailListaStartTime, &QDateEdit::dateChanged, this,
            [this](const QDate &d) { core_->OpenSentList(DateTimeFromQ(QDateTime(d, QTime(0, 0)))); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { core_->BitBtn6Click(); });
    connect(ResendMailBtn, &QPushButton::clicked, this, [this] {
        // The query is closed while another tab is shown, so it is tested as well as the presence
        // of a record.
        if (Dm && Dm->SentEmailQ && Dm->SentEmailQ->Active() && !Dm->SentEmailQ->IsEmpty())
            core_->ResendMailBtnClick(Dm->SentEmailQ->FieldByName(QStringLiteral("ID"))->AsInteger());
    });
    connect(EmailPages, &QTabWidget::currentChanged, this, [this, listPage](int i) {
        // 744 hours are 31 days: opened on 31 January at 10:00, the list starts on 31 December.
        // The date is set anew each time the tab is entered, so an earlier choice of the user is
        // not kept.
        if (EmailPages->widget(i) == listPage) {
            // The last 31 days.
            const QDate from = TClock::NowQ().addSecs(-744 * 3600).date();
            // setDate sends no signal when the date stays the same, so the list would remain
            // closed; in that case it is opened directly.
            if (EmailListaStartTime->date() == from)
                core_->OpenSentList(DateTimeFromQ(QDateTime(from, QTime(0, 0))));
            else
                EmailListaStartTime->setDate(from);
        } else if (Dm && Dm->SentEmailQ) {
            // Leaving the list closes its query, so it is read afresh on the next visit.
            Dm->SentEmailQ->Close();
        }
    });
}

void TEmailTabView::Bind()
{
    // Attaches the definitions and the sent list to their grids once. The sent list's query may
    // still be closed then; the tab change opens it later.
    if (!bound_ && Dm) {
        bound_ = true;
        Show(EmailView, Dm->EmailT);
        Show(SentView, Dm->SentEmailQ);
    }
    binding_->Refresh();
}

// --- installation ----------------------------------------------------------------------

void InstallNotifyPages(TMainFormView *view)
{
    TMainForm *core = view->Core();
    // Puts a page into the settings tab with the given object name, wrapped in a scroll area. The
    // tab must not have a layout yet, because a widget takes only one.
    auto place = [view](const char *page, QWidget *w) {
        for (int i = 0; i < view->SetPages->count(); ++i)
            if (view->SetPages->widget(i)->objectName() == QLatin1String(page)) {
                // A scroll area keeps the page from widening the main window.
                QWidget *host = view->SetPages->widget(i);
                auto *scroll = new QScrollArea(host);
                scroll->setObjectName(w->objectName() + QStringLiteral("Scroll"));
                scroll->setWidgetResizable(true);
                scroll->setFrameShape(QFrame::NoFrame);
                // The scroll area takes over ownership of the page, which is why the pages below
                // are created without a parent.
                scroll->setWidget(w);
                w->show();
                auto *l = new QVBoxLayout(host);
                l->setContentsMargins(0, 0, 0, 0);
                l->addWidget(scroll);
            }
    };
    place("TelefonTab", new TTelefonTabView(core, nullptr));
    place("ModemTab", new TModemTabView(core, nullptr));
    place("EmailTab", new TEmailTabView(core, nullptr));
    // The same signal can carry other page names; only the two forms for the telephone tab are
    // handled here. "+TelefonTab" shows the tab and "-TelefonTab" hides it.
    QObject::connect(core, &TMainForm::activePageRequested, view, [view](const QString &name) {
        if (name == QLatin1String("+TelefonTab") || name == QLatin1String("-TelefonTab"))
            for (int i = 0; i < view->SetPages->count(); ++i)
                if (view->SetPages->widget(i)->objectName() == QLatin1String("TelefonTab"))
                    view->SetPages->setTabVisible(i, name.startsWith(QLatin1Char('+')));
    });

    TMailQueue *mail = core->Notifications()->Mail;
    // Page switches only: the picture is taken from the event loop once the
    // page has been painted, never by pumping events here.
    mail->ShowMap = [view, core](int mapId, QString &caption, QString &error) {
        // The main page is switched first and stays switched even if the map is not found.
        view->Pages->setCurrentWidget(view->Page(QStringLiteral("TerkepTab")));
        // Without map screens, or when the page cannot be shown, the mail queue gets false and a
        // text with the ID.
        if (!core->MapScreens || !core->MapScreens->ShowMapPage(mapId)) {
            error = QStringLiteral("Nincs ilyen térkép oldal: ") + QString::number(mapId);
            return false;
        }
        // Read only after the switch, when the current tab is the requested map's.
        caption = view->MapPages->tabText(view->MapPages->currentIndex());
        return true;
    };
    // Tabs of charts carry no ID, so the ID is turned into the chart's name in GrafikonT and the
    // tab is found by its text. If two tabs have the same text, the first is taken.
    mail->ShowChart = [view](int grafikonId, QString &caption, QString &error) {
        view->Pages->setCurrentWidget(view->Page(QStringLiteral("GrafikonTab")));
        QString name;
        if (Dm && Dm->GrafikonT && Dm->GrafikonT->Active())
            name = Dm->GrafikonT->Lookup(QStringLiteral("ID"), {Variant(qint64(grafikonId))}, QStringLiteral("Grafikon"))
                       .toString();
        // An unknown ID or a closed table gives an empty name. It is excluded here, as it would
        // otherwise match a tab without text.
        for (int i = 0; i < view->GrafikonPages->count(); ++i)
            if (!name.isEmpty() && view->GrafikonPages->tabText(i) == name) {
                // If this changes the current tab, it fires the tab bar's signal, so the chart
                // page follows as it does after a click.
                view->GrafikonPages->setCurrentIndex(i);
                caption = name;
                return true;
            }
        error = QStringLiteral("Nincs ilyen grafikon: ") + QString::number(grafikonId);
        return false;
    };
    mail->SaveScreenshot = [view](const QString &file, TMailQueue::TShotDone done) {
        // Posted events (layout, paint requests of the new page) are handled
        // before a zero timer fires.
        QTimer::singleShot(0, view, [view, file, done] {
            if (view->SaveScreenshotJpeg(file))
                done(true, QString());
            else
                done(false, QStringLiteral("A kép nem menthető: ") + file);
        });
    };
    // The order is fixed: main page, map page, chart page. ShowPages reads the values by the same
    // positions, so both must be changed together.
    mail->ShownPages = [view] {
        return QVariant(QVariantList{view->Pages->currentIndex(), view->MapPages->currentIndex(),
                                     view->GrafikonPages->currentIndex()});
    };
    mail->ShowPages = [view](const QVariant &v) {
        const QVariantList p = v.toList();
        // Anything that is not a list of exactly three values is ignored and the pages stay as
        // they are.
        if (p.size() != 3)
            return;
        // The inner pages are restored first and the main page last. From {0, 2, 1} the chart tab
        // becomes 1, the map tab 2, and then the main page 0.
        view->GrafikonPages->setCurrentIndex(p[2].toInt());
        view->MapPages->setCurrentIndex(p[1].toInt());
        view->Pages->setCurrentIndex(p[0].toInt());
    };
}

} // namespace tv
