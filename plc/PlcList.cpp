/*
 * Makes the PLC objects and spreads them over channels, and takes both lists down again. Building
 * goes in two passes: first a PLC object for each row, then a port object for each PLC that has
 * none yet, which also takes in later PLCs with the same identity where ShareRule allows it. A PLC
 * that may not join stays without a port and gets its own when its turn comes.
 */
#include "plc/PlcList.h"
#include "plc/PlcForm.h"
#include "plc/PortForm.h"

#include "common/ErrorLine.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"

namespace tv {

QString ChannelIdentity(const TPlcSettings &s)
{
    switch (s.CommTypeI) {
    case 0: return QStringLiteral("Simulator");
    case 1: case 5: return s.Serial;
    case 2: case 3: case 4: case 6: return s.IP;
    default: return QStringLiteral("Unknown PLC type");
    }
}

namespace {
bool IsTcp(int t) { return t == 2 || t == 3 || t == 4 || t == 6; }
bool IsRtu(int t) { return t == 1 || t == 2; }
} // namespace

// Type 2 is both TCP and RTU, so two such PLCs at one IP and port share a channel if their slave
// addresses differ. Types 2 and 3 at one IP give SameIP, because only one of them is RTU.
TShareRule ShareRule(const TPlcSettings &p, const TPlcSettings &q)
{
    if (IsTcp(p.CommTypeI)) {
        if (IsRtu(p.CommTypeI) && IsRtu(q.CommTypeI)) {
            // Gateways on one host but on different ports are separate channels.
            if (p.Port != q.Port)
                return TShareRule::Apart;
            return p.Address != q.Address ? TShareRule::Join : TShareRule::SameSlave;
        }
        return TShareRule::SameIP;
    }
    if (IsRtu(p.CommTypeI))
        return p.Address != q.Address ? TShareRule::Join : TShareRule::SameSlave;
    return TShareRule::Apart;
}

void BuildPlcLists(TPlcHost *host, QList<TPlcForm *> &plcs, QList<TPortForm *> &ports, QObject *owner)
{
    TDataSet *plcT = Dm ? Dm->PlcT : nullptr;
    if (!plcT || !plcT->Active())
        return;
    // The IDs are gathered first, since SetPlcID moves the position in this same table.
    std::vector<int> ids;
    const TField *idField = plcT->FieldByName(QStringLiteral("ID"));
    for (int i = 0; i < plcT->RecordCount(); ++i)
        ids.push_back(int(plcT->FieldValue(i, idField->Index()).toInt()));
    for (int id : ids) {
        auto *p = new TPlcForm(host, owner);
        plcs << p;
        p->SetPlcID(id);
    }
    for (int i = 0; i < plcs.size(); ++i) {
        TPlcForm *p = plcs[i];
        if (p->PortForm)
            continue;
        auto *port = new TPortForm(host, owner);
        ports << port;
        port->AddPlc(p);
        const QString identity = ChannelIdentity(p->Settings);
        for (int j = i + 1; j < plcs.size(); ++j) {
            TPlcForm *q = plcs[j];
            // A PLC that already has a channel must not be served by a second one.
            if (q->PortForm || ChannelIdentity(q->Settings) != identity)
                continue;
            switch (ShareRule(p->Settings, q->Settings)) {
            case TShareRule::Join:
                port->AddPlc(q);
                break;
            case TShareRule::SameSlave:
                ErrorInfo(p->PlcString() + QStringLiteral(" és ") + q->PlcString() + QStringLiteral(" azonos slave cím!"));
                break;
            case TShareRule::SameIP:
                ErrorInfo(p->PlcString() + QStringLiteral(" és ") + q->PlcString() + QStringLiteral(" azonos IP cím!"));
                break;
            case TShareRule::Apart:
                break;
            }
        }
    }
}

void ClearPlcLists(QList<TPlcForm *> &plcs, QList<TPortForm *> &ports)
{
    // Ports go before PLCs, because a port holds pointers to the PLCs it serves. A throw from Quit
    // is logged and the port is still deleted.
    for (int i = int(ports.size()) - 1; i >= 0; --i) {
        TPortForm *port = ports[i];
        try {
            port->Quit();
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Hiba a TCP_PLC port lista törlésekor:") + QString::fromUtf8(e.what()));
        }
        delete port;
    }
    ports.clear();
    for (int i = int(plcs.size()) - 1; i >= 0; --i) {
        try {
            delete plcs[i];
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Hiba a plc lista törlésekor:") + QString::fromUtf8(e.what()));
        }
    }
    plcs.clear();
}

} // namespace tv
