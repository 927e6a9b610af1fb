#pragma once
// The PLC list and the channel list: one PLC object per Plc row, one port
// object per channel, PLCs of a multi-drop line or of one RTU-over-TCP
// gateway sharing a port object.

#include <QList>
#include <QString>

class QObject;

namespace tv {

class TPlcForm;
class TPortForm;
class TPlcHost;
struct TPlcSettings;

// The channel identity: "Simulator", the serial port, or the IP address.
QString ChannelIdentity(const TPlcSettings &s);

// What a later PLC Q does beside the first PLC P of a channel with the same
// identity.
enum class TShareRule { Join, SameSlave, SameIP, Apart };
TShareRule ShareRule(const TPlcSettings &p, const TPlcSettings &q);

// Builds both lists from the data module's Plc rows (in table order).
// Address conflicts go to the error line.
void BuildPlcLists(TPlcHost *host, QList<TPlcForm *> &plcs, QList<TPortForm *> &ports, QObject *owner);
// Stops and frees every port object (last first), then every PLC object
// (which saves its simulator image); failures are logged and skipped.
void ClearPlcLists(QList<TPlcForm *> &plcs, QList<TPortForm *> &ports);

} // namespace tv
