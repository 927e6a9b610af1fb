/*
 * Runs the PLC dialog and the PLC page's commands over the current row of Dm->PlcT. New and modify
 * put that row into insert or edit state and hand it to OpenPlcDialog, whose callback cancels it
 * or posts it through PostPlc. The form itself derives what the window shows: the page from the
 * communication type, the port list, a default address and the manufacturer's register presets.
 * Delete, undo, redo and clock upload work without the dialog. The commands begin with the
 * administrator check and need Dm.
 */
#include "settings/runtime/PlcEditForm.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/UserEvents.h"
#include "plc/PlcForm.h"
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSerialPortInfo>
#include <algorithm>

namespace tv {

namespace {

TField *F(TDataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }

QString PlcName() { return F(*Dm->PlcT, "Name")->AsString(); }

bool Editing(const TDataSet &ds)
{
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}

bool PlcTReady() { return Dm && Dm->PlcT && Dm->PlcT->Active(); }

// Posts the dialog's row with its snapshot in one transaction. A failing
// post rolls both back, is shown, and leaves the row in the dialog.
bool PostPlc(const TAdminHost &host, const QString &title)
{
    TDataSet &plc = *Dm->PlcT;
    // Read before the post, while the row is sure to be the one edited, for the log line at the
    // end.
    const QString name = PlcName();
    try {
        // For a new PLC the step gets an empty title, since that command takes no snapshot.
        TAdminStep step(host, title == QLatin1String("Új PLC") ? QString() : title);
        try {
            if (Editing(plc))
                plc.Post();
        } catch (const std::exception &e) {
            step.Rollback({}, false);
            ShowDbError(title + QStringLiteral(": ") + ExceptionText(e));
            // False keeps the dialog open, so the user can correct the values and press OK again.
            return false;
        }
        step.Commit();
    } catch (const std::exception &e) {
        ShowDbError(title + QStringLiteral(": ") + ExceptionText(e));
        return true;
    }
    // Reached only after the commit, so a rolled back change is neither logged nor shown in the
    // status line.
    LogUserEvent(title + QStringLiteral(": ") + name);
    if (host.StatusInfoSizeing)
        host.StatusInfoSizeing();
    return true;
}

void OpenPlcDialog(const TAdminHost &host, const QString &title)
{
    auto &show = AdminDialogs().PlcEditForm;
    TDataSet &plc = *Dm->PlcT;
    if (!show) {
        // The command has already put the row into edit or insert state; with no window to finish
        // it, that has to be undone here.
        plc.Cancel();
        return;
    }
    // The dialog may outlive this function. The callback holds a share of the form, so the form
    // lives as long as the callback does.
    auto form = std::make_shared<TPlcEditForm>(plc);
    show(*form, [host, title, form](bool ok) {
        TDataSet &row = form->Row();
        if (!ok) {
            // Cancelling discards the typed values, and for a new PLC the appended row as well.
            if (Editing(row))
                row.Cancel();
            if (host.StatusInfoSizeing)
                host.StatusInfoSizeing();
            return true;
        }
        return PostPlc(host, title);
    });
}

} // namespace

// --- the dialog --------------------------------------------------------------------

void TPlcEditForm::FormShow(const QStringList &presentPorts)
{
    ApplyCommType();
    ports_ = PortNames(presentPorts, F(row_, "Serial")->AsString());
    // A default address is offered only for a blank field in a row being edited, so an address
    // already entered is kept.
    if (Editing(row_) && F(row_, "IP")->AsString().trimmed().isEmpty())
        F(row_, "IP")->SetAsString(DefaultIP());
}

void TPlcEditForm::ApplyCommType()
{
    const TField *f = F(row_, "CommTypeI");
    // A null or unknown type leaves the page as it was. Types 2 and 3 share the Ethernet page.
    if (f->IsNull())
        return;
    switch (f->AsInteger()) {
    case 0: page_ = TPlcEditPage::Empty; break;
    case 1: page_ = TPlcEditPage::Serial; break;
    case 2:
    case 3: page_ = TPlcEditPage::Ethernet; break;
    case 4: page_ = TPlcEditPage::Fins; break;
    case 5: page_ = TPlcEditPage::Pcom; break;
    case 6: page_ = TPlcEditPage::PcomTcp; break;
    default: break;
    }
}

QStringList TPlcEditForm::PageFields(TPlcEditPage page)
{
    static const QStringList serial = {"Serial", "Baudrate", "Parity", "DataBits", "Stopbits"};
    static const QStringList ip = {"IP", "Port"};
    // The pages are put together from shared lists. Serial has the 5 port fields and these 18,
    // Ethernet has IP, Port and these 18. The pcom list is this one without Manufacturer, the four
    // offsets, MaxRegNo and Master, which leaves 11.
    static const QStringList modbus = {"Address", "Manufacturer", "RegOffs", "MerkerOffs", "InputBitOffs",
                                       "InputRegOffs", "TimeOut", "ClockRegister", "BellRegister", "ALarmOut",
                                       "MaxRegNo", "DWordOrderLH", "SingleOrderLH", "ClockBCD", "Master",
                                       "ClockAllMinutes", "MDHalf", "ClockWithHolidays"};
    static const QStringList pcom = {"Address", "TimeOut", "ClockRegister", "BellRegister", "ClockBCD", "ALarmOut",
                                     "DWordOrderLH", "SingleOrderLH", "MDHalf", "ClockWithHolidays",
                                     "ClockAllMinutes"};
    switch (page) {
    case TPlcEditPage::Serial: return serial + modbus;
    case TPlcEditPage::Ethernet: return ip + modbus;
    case TPlcEditPage::Fins:
        return ip + QStringList{"TimeOut", "ALarmOut", "DNA", "DA1", "DA2", "SNA", "SA1", "SA2", "GCT"};
    case TPlcEditPage::Pcom: return serial + pcom;
    case TPlcEditPage::PcomTcp: return ip + pcom;
    case TPlcEditPage::Empty: break;
    }
    return {};
}

void TPlcEditForm::ManufacturerChanged()
{
    if (!Editing(row_))
        return;
    struct Preset {
        const char *make;
        int reg, merker, inputBit, inputReg, maxReg;
    };
    static const Preset presets[] = {{"Delta", 4096, 2048, 1024, 0, 100},
                                     {"Delta AS", 0, 0, 0, 0, 100},
                                     {"Wago", 12288, 8192, 4096, 0, 125}};
    // Used for a make without a preset, such as "Schneider", or for an empty one: no offsets and
    // at most 124 registers.
    Preset p{"", 0, 0, 0, 0, 124};
    const QString make = F(row_, "Manufacturer")->AsString();
    // The whole name is compared, so "Delta AS" does not pick up the values of "Delta".
    for (const Preset &x : presets)
        if (make == QLatin1String(x.make))
            p = x;
    // All five fields are overwritten, including values typed by hand. Choosing "Wago" sets 12288,
    // 8192, 4096, 0 and 125.
    F(row_, "RegOffs")->SetAsInteger(p.reg);
    F(row_, "MerkerOffs")->SetAsInteger(p.merker);
    F(row_, "InputBitOffs")->SetAsInteger(p.inputBit);
    F(row_, "InputRegOffs")->SetAsInteger(p.inputReg);
    F(row_, "MaxRegNo")->SetAsInteger(p.maxReg);
}

QString TPlcEditForm::FinsLabel(const Variant &value)
{
    const int v = value.isNull() ? 0 : int(value.toInt());
    // Only the low byte is shown, as two digits: 10 gives "0x0A", 300 gives "0x2C" and null gives
    // "0x00". The prefix is added outside toUpper(), so its x stays small.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QStringList TPlcEditForm::PortNames(QStringList present, const QString &own)
{
    const QString mine = own.trimmed();
    // The row's own port is added even when it is not present now, for example with an adapter
    // unplugged, so the list can still show the stored choice.
    if (!mine.isEmpty() && !present.contains(mine))
        present << mine;
    // The order is by text, so "COM10" comes before "COM2".
    std::sort(present.begin(), present.end());
    present.removeDuplicates();
    return present;
}

QStringList TPlcEditForm::SerialPortsPresent()
{
    QStringList names;
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        names << p.portName();
    return names;
}

QString TPlcEditForm::DefaultIP()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        // Interfaces that are down and the loopback are passed over. The first IPv4 address left
        // is taken, so with several network cards the result depends on the order the system lists
        // them in.
        if (!(i.flags() & QNetworkInterface::IsUp) || (i.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
                return e.ip().toString();
    }
    // Reached when the machine has no active network, so the field still gets a well-formed
    // address.
    return QStringLiteral("127.0.0.1");
}

const QStringList &TPlcEditForm::Makes()
{
    static const QStringList l = {"Delta", "Delta AS", "Schneider", "Wago"};
    return l;
}

const QList<int> &TPlcEditForm::Baudrates()
{
    static const QList<int> l = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
    return l;
}

const QStringList &TPlcEditForm::ParityTexts()
{
    static const QStringList l = {"Nincs", "Páratlan(Odd)", "Páros(Even)"};
    return l;
}

const QStringList &TPlcEditForm::OrderTexts()
{
    static const QStringList l = {"Kisebb helyiérték a kisebb címen", "Kisebb helyiérték a nagyobb címen"};
    return l;
}

// --- the commands --------------------------------------------------------------------

void PlcNewBtnClick(const TAdminHost &host)
{
    if (!AdminAllowed(host, QStringLiteral("Új PLC")) || !PlcTReady())
        return;
    host.EnterDesign();
    try {
        // A pending edit of another PLC is dropped first, so its half-typed values do not get
        // stored along with the new row.
        if (Editing(*Dm->PlcT))
            Dm->PlcT->Cancel();
        Dm->PlcT->Append();
    } catch (const std::exception &e) {
        ShowDbError(ExceptionText(e));
        return;
    }
    // A new PLC takes no snapshot.
    OpenPlcDialog(host, QStringLiteral("Új PLC"));
}

void PlcModBtnClick(const TAdminHost &host)
{
    if (!AdminAllowed(host, QStringLiteral("Plc módosítás")) || !PlcTReady() || Dm->PlcT->IsEmpty())
        return;
    host.EnterDesign();
    try {
        // A row already in edit state is taken over as it is, together with its unsaved values.
        if (!Editing(*Dm->PlcT))
            Dm->PlcT->Edit();
    } catch (const std::exception &e) {
        ShowDbError(ExceptionText(e));
        return;
    }
    OpenPlcDialog(host, QStringLiteral("Plc módosítás"));
}

void PlcDelBtnClick(const TAdminHost &host)
{
    if (!AdminAllowed(host, QStringLiteral("Plc törlés")) || !PlcTReady() || Dm->PlcT->IsEmpty())
        return;
    host.EnterDesign();
    // Read before the delete, because afterwards the current row is another one.
    const QString name = PlcName();
    // Taken before the question: it stands alone.
    host.MakeUndoValues(QStringLiteral("Plc törlés"));
    // The log line and the status refresh follow only a delete that took place, not a declined
    // question.
    if (TorzsDeleteRecord(Dm->PlcT)) {
        LogUserEvent(QStringLiteral("Plc törlés: ") + name);
        if (host.StatusInfoSizeing)
            host.StatusInfoSizeing();
    }
}

namespace {
// Shared body of undo and redo, which differ only in the caption and the host function that
// restores the tables.
void Step(const TAdminHost &host, const QString &caption, const std::function<bool()> &restore)
{
    if (!AdminAllowed(host, caption) || !Dm)
        return;
    host.EnterDesign();
    // A missing function or a false result means nothing was restored, so there is nothing to
    // reload or log.
    if (!restore || !restore())
        return;
    try {
        // The restore changes the stored tables, so the open datasets have to be read again. If
        // that fails the error is shown, but the restore stands and is still logged.
        Dm->ReloadVariables();
    } catch (const std::exception &e) {
        ShowDbError(ExceptionText(e));
    }
    if (host.StatusInfoSizeing)
        host.StatusInfoSizeing();
    LogUserEvent(caption + QStringLiteral(": változók és PLC-k"));
}
} // namespace

void PlcUndoBtnClick(const TAdminHost &host) { Step(host, QStringLiteral("Visszavon"), host.UndoValues); }
void PlcRedoBtnClick(const TAdminHost &host) { Step(host, QStringLiteral("Újracsinál"), host.RedoValues); }

void PlcClockUploadBtnClick(const TAdminHost &host)
{
    if (!AdminAllowed(host, QStringLiteral("Óra feltöltés")) || !PlcTReady() || Dm->PlcT->IsEmpty())
        return;
    // The upload needs the PLC's running window, looked up by ID. Without the hook or the window p
    // is null, and the message below says so.
    TPlcForm *p = host.PlcForm ? host.PlcForm(int(F(*Dm->PlcT, "ID")->AsInteger())) : nullptr;
    // A negative ClockRegister means none is given, while 0 counts as a valid register. The null
    // test must come first because Settings is read through p.
    if (!p || p->Settings.ClockRegister < 0) {
        const QString text = QStringLiteral("Óra feltöltés: ") + PlcName() +
                             (p ? QStringLiteral(" - nincs megadva az idő feltöltés regisztere.")
                                : QStringLiteral(" - nincs futó PLC ablak."));
        if (host.ErrorInfo)
            host.ErrorInfo(text);
        else
            ErrorInfo(text);
        return;
    }
    // Only raises a request on the PLC's window; nothing is sent from here, so the log line
    // records the request and not a finished upload.
    p->NeedClockUpload = true;
    LogUserEvent(QStringLiteral("Óra feltöltés: ") + PlcName());
}

} // namespace tv
