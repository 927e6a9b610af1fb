#pragma once
// The three lists of the events page (AlarmTab): alarms (AlarmsT), events
// (EventQ, all or one event group per tab) and user events (UserEventT);
// their colours, sorts, refresh, print and export requests and the user
// event deletes. No widgets: the page's view shows the state and forwards
// the buttons here.

#include "app/core/events/EventListRefresh.h"
#include "app/core/export/XlsxExport.h"
#include "common/DelphiFmt.h"
#include "database/dataset/Variant.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace tv {

class TDataSet;
class TMainForm;

// Grid styles of the lists' rows.
enum class TRowStyle { None, AlarmLine, AckLine, OnEventLine };
struct TRowColors {
    TColor Background;
    TColor Text;
};
// cxAlarmLine: red with white text; cxAckLine: yellow; cxOnEventLine: 33023.
TRowColors RowStyleColors(TRowStyle style);
// Alarm list: Alarm true → alarm line, then Acknowledge true → ack line
// (Acknowledge is a Boolean column: only true means acknowledged).
TRowStyle AlarmRowStyle(const Variant &alarm, const Variant &acknowledge);
// Event list, each later rule winning: ItIsOn true, Alarm true, Acknowledge
// set (a date-time). Nulls count as false.
TRowStyle EventRowStyle(const Variant &itIsOn, const Variant &alarm, const Variant &acknowledge);

// The fixed select lines of EventQ, without a where or order line.
const QString &EventQSelectText();
// The text of EventQ: the fixed select lines and a last line for all events
// or one group, whose ID is the bound parameter :EventGroupID.
QString EventQText(bool oneGroup);
inline constexpr const char *EventGroupParam = "EventGroupID";
// The same narrowed to IDs below the parameter :PageFloor: the next page of
// the list, which opens with its newest rows only.
QString EventQBelowText(bool oneGroup);
// Rows of a page of the list, then on to a whole refresh block: a few
// thousand rows per read keep scrolling smooth and a screenful cheap.
inline constexpr int EventPageRows = 4096;

enum class TEventSort { Time, BeKi };
// "Időrend": newest first; "Be-Ki": the rows of one event (same LinkID)
// together, newest first within.
QString EventSortFields(TEventSort sort);

// Names shown instead of IDs, read once each time the page is opened.
struct TNameMaps {
    QHash<qint64, QString> Users;    // Users.ID → UserNev
    QHash<qint64, QString> Groups;   // EventGroup.ID → EventGroup
};

class TEventLists : public QObject {
    Q_OBJECT
public:
    enum TList { AlarmList, EventList, UserEventList };

    explicit TEventLists(TMainForm *owner);

    // The page is shown: name maps read, columns arranged, the alarm and user
    // event tables reloaded; the view binds its grids (boundChanged). Once
    // bound, a second call does nothing and returns false.
    bool Bind();
    // The page is left: the grids unbound and EventQ closed.
    void Unbind();
    bool Bound() const { return bound_; }
    const TNameMaps &Names() const { return *names_; }

    // Tab 0 "Minden esemény", then one tab per EventGroupT row in table
    // order; then the list is rebuilt for the selected tab.
    void EventTabsShow();
    // An index outside the tabs (below 0, or at/after the count) becomes 0.
    void EventViewPagesChange(int index);
    QStringList TabCaptions;
    QList<qint64> TabGroupIDs;   // group ID of each tab; 0 for tab 0
    int TabIndex = 0;

    TEventSort Sort = TEventSort::Time;
    void EventsSortByTimeBtnClick();
    void EventsSortByLinkIDClick();

    // The refresh after the engine wrote rows: brings EventQ up to the
    // database (only the blocks of events that changed are read back; a full
    // re-run where that cannot be done) and reloads the alarm list, with the
    // grids held, keeping the current row. Only while the page is shown and
    // EventQ is open.
    void Refresh();
    const TEventListRefresh &EventRefresh() const { return eventRefresh_; }

    TRowStyle AlarmViewStylesGetContentStyle(int visibleRow) const;
    TRowStyle AlarmsViewStylesGetContentStyle(int visibleRow) const;

    // Print: asks the view for the preview (printRequested); the user event
    // list needs Admin90. False when refused.
    bool Print(TList list);
    bool RiasztasNyomtatBtnClick() { return Print(AlarmList); }
    bool PrintEventViewBtnClick() { return Print(EventList); }
    bool BitBtn17Click() { return Print(UserEventList); }
    // Excel: the shared export steps, each list with its ini section; the
    // user event list needs Admin90.
    TExportResult Export(TList list);
    TExportResult RiasztasExcelExportBtnClick() { return Export(AlarmList); }
    TExportResult ExcelExportBtnClick() { return Export(EventList); }
    TExportResult BitBtn18Click() { return Export(UserEventList); }
    static QString ExportIniSection(TList list);
    TDataSet *ListDataSet(TList list) const;

    // "Rekord törlése": the current UserEvent row at once (Admin90).
    bool UserEventRecordDelBtnClick();
    // "Az összes törlése" (Admin90): designer on, "Biztos?", then one DELETE
    // of the table while the saved-data database is connected.
    bool UserEventsDelBtnClick();
    // The designer-mode request the delete makes first (WM_ENTERDESIGN);
    // the map designer installs it.
    std::function<void()> EnterDesign;

signals:
    void boundChanged(bool bound);
    void tabsChanged(const QStringList &captions, int index);
    void sortChanged(TEventSort sort);
    void printRequested(int list);

private:
    void ReadNames();
    void ArrangeColumns();
    void OpenEventQ(qint64 groupId);
    void ApplySort();
    bool SavedDataConnected() const;
    // Every row of a paged list read before printing; false (reported) when
    // that failed.
    bool ReadAllRows(TList list);
    TMainForm *owner_;
    bool bound_ = false;
    std::shared_ptr<TNameMaps> names_;
    TEventListRefresh eventRefresh_;
};

} // namespace tv
