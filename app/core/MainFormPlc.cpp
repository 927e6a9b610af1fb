// The main window's side of the PLC runtime: the PLC and channel lists, the
// writes of the variable list, the status-bar panels and the scan start.
#include "app/core/MainForm.h"

#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "plc/PlcForm.h"
#include "plc/PlcList.h"
#include "plc/PortForm.h"

#include <QCoreApplication>

namespace tv {

// Rebuilds the PLC and port lists from scratch; ReadRegs calls it when PlcListBad is set. The old
// lists are cleared before the new ones are built, and the status panels come last because they
// are matched to PlcList by position.
void TMainForm::CreatePLCList()
{
    // Shared by all calls, so rebuilding the lists does not connect the exit handler again. It
    // stays false while no application object exists, which lets a later call make the connection.
    static bool quitHooked = false;
    if (!quitHooked && QCoreApplication::instance()) {
        quitHooked = true;
        // The images are saved when the program ends normally.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { ClearPortPlcList(); });
    }
    Vars->SetPlcWriter(this);
    ClearPortPlcList();
    BuildPlcLists(this, PlcList, PortList, this);
    StatusInfoSizeing();
}

void TMainForm::ClearPortPlcList() { ClearPlcLists(PlcList, PortList); }

// Linear search by ID; nullptr means no such PLC in the list, and callers test for it.
TPlcForm *TMainForm::GetPLCForm(int PlcID) const
{
    for (TPlcForm *p : PlcList)
        if (p->PLCID() == PlcID)
            return p;
    return nullptr;
}

// Finds the port whose own PLC table contains the ID. A closed table is skipped before Locate is
// tried, and a hit leaves that table positioned on the PLC's row.
TPortForm *TMainForm::GetPortForm(int PlcID) const
{
    for (TPortForm *port : PortList)
        if (port->DmPlcT->Active() && port->DmPlcT->Locate(QStringLiteral("ID"), Variant(PlcID)))
            return port;
    return nullptr;
}

// False covers both an unknown PLC and a write that its form did not accept.
bool TMainForm::WritePLC(int PlcID, int FCode, int WordNo, int BitNo, int Value)
{
    TPlcForm *p = GetPLCForm(PlcID);
    return p && p->WritePlc(FCode, WordNo, BitNo, Value);
}

bool TMainForm::WritePLCMore(int PlcID, quint16 FCode, quint16 WordNo, std::span<const quint16> Values)
{
    TPlcForm *p = GetPLCForm(PlcID);
    return p && p->WritePlcMore(FCode, WordNo, Values);
}

// For an unknown PLC the result is false and order keeps the caller's values.
bool TMainForm::GetPlcWordOrder(int plcId, TWordOrder &order)
{
    TPlcForm *p = GetPLCForm(plcId);
    if (!p)
        return false;
    order.DWordOrderLH = p->DmPlcTDWordOrderLH();
    order.SingleOrderLH = p->DmPlcTSingleOrderLH();
    return true;
}

QList<TPlcWriter::PlcWindowState> TMainForm::PlcWindows()
{
    QList<PlcWindowState> out;
    for (TPlcForm *p : PlcList)
        out << PlcWindowState{p->DmPlcTName(), p->PlcError};
    return out;
}

void TMainForm::SetPlcStatusText(int panel, const QString &text)
{
    if (panel < 0 || panel >= StatusPanels.size())
        return;
    StatusPanels[panel].Text = text;
    emit statusInfoChanged();
}

// Queued, so WMAfterScan runs from the event loop after the caller, such as ReadRegs, has
// returned.
void TMainForm::PostAfterScan(int wParam)
{
    QMetaObject::invokeMethod(this, [this, wParam] { WMAfterScan(wParam); }, Qt::QueuedConnection);
}

// Lays out one panel per PLC plus a closing one. Width is shared among the PLCs whose CommTypeI is
// not 0 and the closing panel, capped at 200. With five such PLCs and a ScreenWidth of 500, w is
// 500 / 6 = 83, which is below 100 and sets the height to 36.
void TMainForm::StatusInfoSizeing()
{
    int n = 0;
    for (TPlcForm *p : PlcList)
        if (p->Settings.CommTypeI != 0)
            ++n;
    // The open table may hold more rows than PlcList has forms, hence the index checks against
    // both lists below.
    const int rows = Dm && Dm->PlcT && Dm->PlcT->Active() ? Dm->PlcT->RecordCount() : int(PlcList.size());
    QList<TStatusPanel> panels(rows + 1);
    const int w = std::min(200, ScreenWidth / (n + 1));
    for (int i = 0; i < panels.size(); ++i) {
        panels[i].Width = w;
        if (i < PlcList.size() && PlcList[i]->Settings.CommTypeI == 0)
            panels[i].Width = 0;
        // Texts are carried over by position, so resizing does not blank the bar.
        if (i < StatusPanels.size())
            panels[i].Text = StatusPanels[i].Text;
    }
    StatusPanels = panels;
    StatusInfoHeight = w < 100 ? 36 : 0;
    emit statusInfoChanged();
}

// Returns false, with rgb untouched, when there are no PLCs and the panel is not the closing one.
// A panel index beyond PlcList is coloured as not in error.
bool TMainForm::StatusInfoDrawPanel(int index, unsigned &rgb) const
{
    if (index == StatusPanels.size() - 1) {
        rgb = 0xF0F0F0;   // button face
        return true;
    }
    if (PlcList.isEmpty())
        return false;
    // Light red ($8080FF as a VCL colour) for a PLC in error, light green otherwise.
    const bool error = index < PlcList.size() && PlcList[index]->PlcError;
    rgb = error ? 0xFF8080 : 0x80FF80;
    return true;
}

// Adds up widths until the sum passes x. With widths 200, 0, 200, x = 199 gives panel 0 and x =
// 200 gives panel 2; the zero-width panel is never hit. Right of the last panel the result is -1.
int TMainForm::StatusPanelAt(int x) const
{
    int sum = 0;
    for (int i = 0; i < StatusPanels.size(); ++i) {
        sum += StatusPanels[i].Width;
        if (sum > x)
            return i;
    }
    return -1;
}

void TMainForm::StatusInfoDblClick(int x)
{
    const int i = StatusPanelAt(x);
    if (i >= 0 && i < PlcList.size())
        emit plcFormRequested(PlcList[i]);
}

void TMainForm::PlcOpenBtnClick()
{
    if (!Dm || !Dm->PlcT || !Dm->PlcT->Active() || Dm->PlcT->IsEmpty())
        return;
    if (TPlcForm *p = GetPLCForm(int(Dm->PlcT->FieldByName(QStringLiteral("ID"))->AsInteger())))
        emit plcFormRequested(p);
}

// Decides per column group whether a cell is irrelevant to the row's communication type. Type 4
// shows the IP and FINS groups and hides the serial one; type 1 shows only the serial group. An
// empty or unconvertible type hides nothing, nor does a column outside the groups.
bool TMainForm::PlcCellInvisible(const QString &column, const Variant &commTypeI)
{
    if (commTypeI.isNull() || commTypeI.toString().trimmed().isEmpty())
        return false;
    int t = 0;
    try {
        t = int(commTypeI.toInt());
    } catch (const std::exception &) {
        return false;
    }
    static const QStringList ip = {QStringLiteral("IP"), QStringLiteral("Port")};
    static const QStringList serial = {QStringLiteral("Serial"), QStringLiteral("Baudrate"), QStringLiteral("Stopbits"),
                                       QStringLiteral("DataBits"), QStringLiteral("Parity")};
    static const QStringList fins = {QStringLiteral("GCT"), QStringLiteral("DNA"), QStringLiteral("DA1"),
                                     QStringLiteral("DA2"), QStringLiteral("SNA"), QStringLiteral("SA1"),
                                     QStringLiteral("SA2")};
    if (ip.contains(column, Qt::CaseInsensitive))
        return !(t == 2 || t == 3 || t == 4 || t == 6);
    if (serial.contains(column, Qt::CaseInsensitive))
        return !(t == 1 || t == 5);
    if (fins.contains(column, Qt::CaseInsensitive))
        return t != 4;
    return false;
}

// --- the tick, steps 1-4, and the scan start ------------------------------------

void TMainForm::Timer1Timer()
{
    try {
        const TDateTime now = TClock::Now();
        // TDateTime counts days, so the factor turns the difference into milliseconds. With
        // ScanTime 1000, a tick 400 ms after the last accepted one is dropped. The early returns
        // below leave LastTick alone, so scanning resumes on the first tick after designer mode
        // ends.
        if (qRound64((now - LastTick) * 86400000.0) < ScanTime)
            return;
        if (FInFormClose)
            return;
        if (TervezoModStatus) {
            // RestartWaitMinutes := 0 belongs to the cycle's own state.
            return;
        }
        LastTick = now;
        QMetaObject::invokeMethod(this, &TMainForm::ReadRegs, Qt::QueuedConnection);
        // Per-second, per-minute jobs and the automatic log-out follow with the main cycle.
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Error in timer1> ") + QString::fromUtf8(e.what()));
    }
}

void TMainForm::ReadRegs()
{
    try {
        if (CommMode == TCommMode::OffLine || TervezoModStatus)
            return;
        if (PlcListBad) {
            // Cleared before the rebuild, so a rebuild that throws is not repeated on every tick.
            PlcListBad = false;
            CreatePLCList();
        }
        bool busy = false;
        // The loop walks its own copy, so a change to PortList during StartScan does not disturb
        // the iteration.
        const QList<TPortForm *> ports = PortList;
        for (TPortForm *port : ports) {
            const TPortState s = port->State;
            if (s == plc_Done || s == plc_NoConnection || s == plc_WaitForNode) {
                // A port without connection is started again too, but still counts as busy.
                port->StartScan();
                if (s == plc_NoConnection)
                    busy = true;
            } else {
                busy = true;
            }
            if (FInFormClose)
                break;
        }
        // The flag lets one forced after-scan through; this method does not reset it, so later
        // busy passes post nothing while it stays set.
        if (busy && !AfterScanForced) {
            AfterScanForced = true;
            PostAfterScan(1);
        }
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Error in readregs> ") + QString::fromUtf8(e.what()));
    }
}

} // namespace tv
