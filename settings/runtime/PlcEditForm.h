#pragma once
// The PLC page's logic: the PLC dialog TPlcEditForm ("Plc adatai") over the
// current row of Dm->PlcT, and the page's commands. The window
// (settings/PlcEditFormView.h) binds the row's fields; this side decides the
// page, the make presets, the FINS labels, the port list and the IP default.

#include "database/dataset/Variant.h"
#include "settings/runtime/AdminHost.h"
#include <QStringList>

namespace tv {

class TDataSet;

enum class TPlcEditPage { Empty, Serial, Ethernet, Fins, Pcom, PcomTcp };

class TPlcEditForm {
public:
    explicit TPlcEditForm(TDataSet &plc) : row_(plc) {}
    TDataSet &Row() const { return row_; }

    // FormShow: the page of the row's type, the port list with the row's own
    // port, and this computer's address when IP is empty.
    void FormShow(const QStringList &presentPorts);
    // The page follows CommTypeI; an unknown code leaves it as it is.
    void ApplyCommType();
    TPlcEditPage Page() const { return page_; }
    // The editors each page shows (Name and CommTypeI are above the pages).
    static QStringList PageFields(TPlcEditPage page);
    // The make chosen by the user: the address bases and the register count
    // of that make, only while the row is edited or inserted.
    void ManufacturerChanged();
    const QStringList &Ports() const { return ports_; }

    // "0x" and two hexadecimal digits, beside each FINS address.
    static QString FinsLabel(const Variant &value);
    // Sorted port names, the row's own one added when it is missing.
    static QStringList PortNames(QStringList present, const QString &own);
    // The first up, non-loopback IPv4 address of this computer, else 127.0.0.1.
    static QString DefaultIP();
    static QStringList SerialPortsPresent();

    static const QStringList &Makes();          // "Delta", "Delta AS", "Schneider", "Wago"
    static const QList<int> &Baudrates();
    static const QStringList &ParityTexts();    // stored as the index
    static const QStringList &OrderTexts();     // index 0 stores True / 1, index 1 False / 0

private:
    TDataSet &row_;
    TPlcEditPage page_ = TPlcEditPage::Empty;
    QStringList ports_;
};

// The page's commands (the window's toolbar; TMainForm forwards to them).
void PlcNewBtnClick(const TAdminHost &host);
void PlcModBtnClick(const TAdminHost &host);
void PlcDelBtnClick(const TAdminHost &host);
void PlcUndoBtnClick(const TAdminHost &host);
void PlcRedoBtnClick(const TAdminHost &host);
// The clock request of the current row's PLC window.
void PlcClockUploadBtnClick(const TAdminHost &host);

} // namespace tv
