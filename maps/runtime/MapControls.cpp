/*
 * Keeps two registries, one of map controls and one of clock texts, whose entries are owned by the
 * lists while the Qt objects they point to are not. Lookups, counts and additions first sweep out
 * entries whose object has been freed; the delete calls remove matches without a sweep. A returned
 * entry pointer is therefore good only until a later call erases that entry. RefresClocks walks
 * the swept clock list and writes the captions.
 */
#include "maps/runtime/MapControls.h"
#include "common/Clock.h"
#include "common/DelphiFmt.h"
#include "common/ErrorLine.h"
#include <algorithm>
#include <stdexcept>

namespace tv {

// hadParent_ records whether a container was given at all, since a null guarded pointer looks the
// same whether it was never set or its object was freed. Entries built without a container thus
// never count as dead.
TMapControl::TMapControl(const QString &Name, const QString &Info, int VarID, QObject *Parent, int MapID,
                         int ControlID, QObject *Window)
    : Name(Name), ControlID(ControlID), MapID(MapID), Parent(Parent), Info(Info), VarID(VarID), Window(Window),
      hadParent_(Parent != nullptr)
{
}

bool TMapControl::TrendGrafikon() const { return Name.startsWith(QLatin1String("Grafikon")); }

void TMapControls::dropDead() const
{
    // The list is mutable, so even const calls such as Count and Items can shift the indexes. With
    // entries A, B, C and B's container freed, Items(1) returns C.
    list_.erase(std::remove_if(list_.begin(), list_.end(), [](const auto &e) { return e->Dead(); }), list_.end());
}

int TMapControls::Count() const
{
    dropDead();
    return int(list_.size());
}

TMapControl *TMapControls::Items(int i) const
{
    dropDead();
    return i >= 0 && i < int(list_.size()) ? list_[size_t(i)].get() : nullptr;
}

TMapControl *TMapControls::FindID(int ID)
{
    dropDead();
    // For a control shown in several windows this returns the entry that comes first in the list,
    // whichever window it belongs to.
    for (const auto &e : list_)
        if (e->ControlID == ID)
            return e.get();
    return nullptr;
}

void TMapControls::DeleteID(int ID, const QObject *Window)
{
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const auto &e) { return e->ControlID == ID && (!Window || e->Window == Window); }),
                list_.end());
}

void TMapControls::DeleteMap(int MapID, const QObject *Window)
{
    // Unlike in DeleteID, a null Window is no wildcard here: it matches only entries whose own
    // window is null or already freed.
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const auto &e) { return e->MapID == MapID && e->Window == Window; }),
                list_.end());
}

void TMapControls::AddID(std::unique_ptr<TMapControl> Entry)
{
    if (!Entry)
        return;
    dropDead();
    const QObject *w = Entry->Window;
    const int id = Entry->ControlID;
    // ID and window together form the key, so control 7 in the main window and control 7 in a
    // monitor window both stay.
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const auto &e) { return e->ControlID == id && e->Window == w; }),
                list_.end());
    list_.push_back(std::move(Entry));
}

TClockControl::TClockControl(QObject *Clock, const QString &Format, int MapID, int ControlID, QObject *Window)
    : Format(Format), ControlID(ControlID), MapID(MapID), Clock(Clock), Window(Window)
{
}

void TClockControls::dropDead() const
{
    // A clock has no counterpart to hadParent_: an entry made with a null text is dropped at the
    // first sweep after it was added.
    list_.erase(std::remove_if(list_.begin(), list_.end(), [](const auto &e) { return e->Clock.isNull(); }),
                list_.end());
}

int TClockControls::Count() const
{
    dropDead();
    return int(list_.size());
}

TClockControl *TClockControls::Items(int i) const
{
    dropDead();
    return i >= 0 && i < int(list_.size()) ? list_[size_t(i)].get() : nullptr;
}

TClockControl *TClockControls::FindID(int ID, const QObject *Window) const
{
    dropDead();
    for (const auto &e : list_)
        if (e->ControlID == ID && (!Window || e->Window == Window))
            return e.get();
    return nullptr;
}

void TClockControls::DeleteID(int ID, const QObject *Window)
{
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const auto &e) { return e->ControlID == ID && (!Window || e->Window == Window); }),
                list_.end());
}

void TClockControls::DeleteMap(int MapID, const QObject *Window)
{
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const auto &e) { return e->MapID == MapID && e->Window == Window; }),
                list_.end());
}

void TClockControls::AddID(std::unique_ptr<TClockControl> Entry)
{
    if (!Entry)
        return;
    dropDead();
    const QObject *w = Entry->Window;
    // The comparison reads Entry, so the move into the list has to wait until the erase is done.
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const auto &e) { return e->ControlID == Entry->ControlID && e->Window == w; }),
                list_.end());
    list_.push_back(std::move(Entry));
}

void TClockControls::RefresClocks()
{
    dropDead();
    // The size is read again on each turn and no iterator is held, so the loop itself survives a
    // list that changes while a caption is being set.
    for (size_t i = 0; i < list_.size(); ++i) {
        TClockControl *e = list_[i].get();
        try {
            const QString text = TimeText ? TimeText(e->Format) : FormatDateTime(e->Format, TClock::Now());
            // Qt returns false when the object declares no such property, even though it then
            // stores the value as a dynamic one. The throw turns that into a line in the error log
            // below.
            if (!e->Clock->setProperty("Caption", text))
                throw std::runtime_error("the clock text has no caption");
        } catch (const std::exception &ex) {
            ErrorInfo(QStringLiteral("Hiba óra frissítésekor. ") + QString::fromUtf8(ex.what()));
        }
    }
}

void TMapControls::PlaceInfo(int ID, int x, int y)
{
    TMapControl *entry = FindID(ID);
    if (!entry || !entry->Info.startsWith(QLatin1Char('X')))
        return;
    // the line break may be CR LF: it stays whole
    qsizetype br = entry->Info.indexOf(QLatin1Char('\n'));
    // The earlier of the two break characters wins: with CR at 9 and LF at 10 the cut is at 9, so
    // both stay in the rest.
    const qsizetype cr = entry->Info.indexOf(QLatin1Char('\r'));
    if (cr >= 0 && (br < 0 || cr < br))
        br = cr;
    // "X:10 Y:20" followed by a break and "Pump" keeps the break and "Pump" when moved. With no
    // break the whole text is replaced.
    const QString rest = br < 0 ? QString() : entry->Info.mid(br);
    entry->Info = QStringLiteral("X:") + QString::number(x) + QStringLiteral(" Y:") + QString::number(y) + rest;
}

} // namespace tv
