#pragma once
// The registry of controls placed on the map pages (TMainForm.MapControls):
// plain data, filled by the map screens as they build the pages.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace tv {

class TMapControl {
public:
    QString Name;
    int ControlID = 0;            // Controls.ID of the row
    int MapID = 0;
    QPointer<QObject> Parent;     // the window control it sits on
    QString Info;                 // hint: first line the control's own text, then the variable
    int VarID = 0;                // ValuesSets.ID of the bound variable, 0 when none

    // A chart control that may run in live trend mode.
    bool TrendGrafikon() const { return Name.startsWith(QLatin1String("Grafikon")); }
};

class TMapControls {
public:
    int Count() const { return int(list_.size()); }
    TMapControl *Items(int i) const { return list_[qsizetype(i)].get(); }
    TMapControl *Add(TMapControl c)
    {
        list_.append(std::make_shared<TMapControl>(std::move(c)));
        return list_.last().get();
    }
    void Delete(int i) { list_.removeAt(i); }
    void Clear() { list_.clear(); }
    // The first entry whose ControlID equals ID, in list order; nullptr when none.
    TMapControl *FindID(int ID) const;

private:
    QList<std::shared_ptr<TMapControl>> list_;
};

} // namespace tv
