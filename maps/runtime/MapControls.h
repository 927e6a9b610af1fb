#pragma once
// Registries of what the page builder placed: one TMapControl per live map
// control and one TClockControl per clock text. Plain data that the cycle,
// the data-saving pass and the table rules reach without widgets; the
// containers and clock texts are held by guarded pointers, so an entry
// whose container or text was freed is dropped instead of being used.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tv {

class TMapControl {
public:
    // Window: the window the control was built in (main, monitor or pop-up),
    // so one control shown in several windows keeps one entry per window.
    TMapControl(const QString &Name, const QString &Info, int VarID, QObject *Parent, int MapID, int ControlID,
                QObject *Window = nullptr);

    QString Name;        // component name (ControlName)
    int ControlID = 0;   // Controls.ID, the control's Tag
    int MapID = 0;       // Maps.ID of the page it was built on
    QPointer<QObject> Parent;   // container it was inserted into; not owned
    QString Info;        // the designer's description
    int VarID = -1;      // the main expression's variable, -1 when none
    QPointer<QObject> Window;

    // A chart control (its name begins "Grafikon").
    bool TrendGrafikon() const;
    // The container was freed after the entry was made.
    bool Dead() const { return hadParent_ && Parent.isNull(); }

private:
    bool hadParent_ = false;
};

class TMapControls {
public:
    int Count() const;
    TMapControl *Items(int i) const;
    // First live entry of that ID, or nullptr.
    TMapControl *FindID(int ID);
    // Removes the entries of that ID (of one window when Window is given).
    void DeleteID(int ID, const QObject *Window = nullptr);
    // Removes every entry of that map built in that window.
    void DeleteMap(int MapID, const QObject *Window);
    // Replaces the entry of the same ControlID and window; the new one goes to the end.
    void AddID(std::unique_ptr<TMapControl> Entry);
    TMapControl *AddID(TMapControl *Entry) { AddID(std::unique_ptr<TMapControl>(Entry)); return Entry; }
    void Clear() { list_.clear(); }
    // Each live entry in turn (the dead ones dropped once, not per entry).
    template <class Fn> void ForEachLive(Fn &&f)
    {
        dropDead();
        for (const auto &e : list_)
            f(*e);
    }
    // An Info whose first line names the place ("X:<x> Y:<y>") gets the new
    // stored place; other Infos stay as they are.
    void PlaceInfo(int ID, int x, int y);

private:
    void dropDead() const;
    mutable std::vector<std::unique_ptr<TMapControl>> list_;
};

class TClockControl {
public:
    // Window: the window that shows the clock (main or monitor window), so
    // one control shown in several windows keeps one entry per window.
    TClockControl(QObject *Clock, const QString &Format, int MapID, int ControlID, QObject *Window = nullptr);

    QString Format;
    int ControlID = 0;
    int MapID = 0;
    QPointer<QObject> Clock;    // the text panel; its "Caption" property is set
    QPointer<QObject> Window;
};

class TClockControls {
public:
    int Count() const;
    TClockControl *Items(int i) const;
    TClockControl *FindID(int ID, const QObject *Window = nullptr) const;
    // Removes the entries of that ID (of one window when Window is given).
    void DeleteID(int ID, const QObject *Window = nullptr);
    void DeleteMap(int MapID, const QObject *Window);
    // Replaces the entry of the same ID and window; appended at the end.
    void AddID(std::unique_ptr<TClockControl> Entry);
    TClockControl *AddID(TClockControl *Entry) { AddID(std::unique_ptr<TClockControl>(Entry)); return Entry; }
    // Every live clock's caption := the local time in its pattern; a failure
    // goes to the error line and the next clock follows.
    void RefresClocks();
    void Clear() { list_.clear(); }

    // The time text of a pattern (FormatDateTime of the current time by default).
    std::function<QString(const QString &pattern)> TimeText;

private:
    void dropDead() const;
    mutable std::vector<std::unique_ptr<TClockControl>> list_;
};

} // namespace tv
