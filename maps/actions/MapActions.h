#pragma once
// The operators' actions on map controls, without widgets: button
// operations, jumps, check boxes, radio groups, dragged scales, page
// controls, calendars, and the logic of the value entry windows. Every
// write checks the row's rights, the value and the PLC first, then logs
// the user event and writes.

#include "app/core/ControlActions.h"
#include <QPoint>
#include "database/dataset/Variant.h"
#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tv {

class TMainForm;
class TVar;
class TMapActions;
struct TParGrafTable;

// Where an entry window opens: at the control's left, left of it when it
// would pass the screen's right edge; above it, below when there is no room.
QPoint PlaceEntryWindow(const QRect &control, const QSize &window, const QRect &screen);
// The key pad keeps itself on the screen (below: raised and moved right by
// 150; beyond the right edge: two widths from it; never negative).
QPoint KeyPadOnScreen(QPoint pos, const QSize &window, const QRect &screen);
// Moved left or up so that the window stays inside the screen.
QPoint KeepOnScreen(QPoint pos, const QSize &window, const QRect &screen);
// The menu's corner: the button's client point (20, 20), raised or moved
// left when it would leave the screen.
QPoint PlaceMenu(const QRect &button, const QSize &window, const QRect &screen);

// What every entry window keeps: the control it opened for, its Tag (the
// row, or the variable of a table cell), the variable's ID and the rights.
struct TEntryLogic {
    TMapActions *Actions = nullptr;
    TControlHit Hit;
    int Tag = 0;
    int VarID = 0;
    QString Rights;
    void Set(TMapActions *actions, const TControlHit &hit, int tag, int varID, const QString &rights)
    {
        Actions = actions;
        Hit = hit;
        Tag = tag;
        VarID = varID;
        Rights = rights;
    }
};

// The key pad ("Érték megadás").
struct TKeyPadLogic : TEntryLogic {
    QString Info, Text, Minimum, Maximum;
    // "Oké": true when the window closes.
    bool Ok(const QString &entry, QPoint cursor);
};

// The hour-and-minute entry ("Érték módosítása").
struct TModValueLogic : TEntryLogic {
    int Fmt = 0;
    std::optional<qint64> Minimum, Maximum;
    QString Info, MinText, MaxText;   // labels; empty when not shown
    int Hour = 0, Minute = 0;
    qint64 GetTime(int h, int m) const;
    bool MinRed(int h, int m) const;
    bool MaxRed(int h, int m) const;
    bool Ok(int h, int m, QPoint cursor);
};

// The drop-down menu ("Legördúlő menü").
struct TMenuLogic : TEntryLogic {
    struct TRow {
        QString Caption;
        QString Picture;   // file of the row's picture; empty: the numbered square
        int AValue = 0;
    };
    QList<TRow> Rows;
    int Selected = -1;
    // A table cell's menu: at the cursor on its screen, without pictures.
    bool AtCursor = false;
    // A row chosen: true when written.
    bool Choose(int row);
};

// What the logic asks of the windows (the map screens implement it).
class TActionViews {
public:
    virtual ~TActionViews() = default;
    // The message window at a screen point; it closes itself after 5 s.
    virtual void ShowMyMessage(QPoint at, const QString &text) = 0;
    virtual void ShowKeyPad(std::shared_ptr<TKeyPadLogic> logic) = 0;
    virtual void ShowModValue(std::shared_ptr<TModValueLogic> logic) = 0;
    virtual void ShowMenu(std::shared_ptr<TMenuLogic> logic) = 0;
    // The information window of a row (its editor when editable).
    virtual void ShowInfoForm(int id, bool editable, const QString &caption, const QString &text) = 0;
    virtual void ReloadCalendar(QObject *calendar) = 0;
};

class TMapActions : public TControlActions {
public:
    TMapActions(TMainForm *core, TActionViews *views);

    void BitBtnClickClick(const TControlHit &hit) override;
    void BitBtnReadOnlyClick(const TControlHit &hit) override;
    int JumpClick(const TControlHit &hit) override;
    void ValueClick(const TControlHit &hit) override;
    void ValueDblClickDblClick(const TControlHit &hit) override;
    void CheckBox1Click(const TControlHit &hit) override;
    void RadioGroup1Click(const TControlHit &hit) override;
    void BarGraphChange(const TControlHit &hit) override;
    void PCChange(const TControlHit &hit) override;
    void ChartDblClick(const TControlHit &hit) override;
    // A table cell: a read-only one opens its pop-up chart, one with a
    // caption schema its menu; the double click opens the entry window.
    void StringGridClick(const TControlHit &hit) override;
    void StringGridDblClick(const TControlHit &hit) override;
    bool CalendarChangeCheck(const TControlHit &hit) override;
    void CalendarChanged(const TControlHit &hit, const QString &dayText, const QString &kind) override;
    void CalendarEnter(const TControlHit &hit) override;
    void ModVarItem(int varID, const TControlHit &hit) override;
    void ModVarItem2(int varID, int fmt, const TControlHit &hit, std::optional<double> min,
                     std::optional<double> max) override;

    // The entry windows' write: rights again, the variable by its ID, its
    // type range, the PLC reachable; then the event line and the write.
    // False when the window stays open.
    bool WriteEntry(int varID, double value, const QString &rights, const TControlHit &hit, QPoint cursor);
    TMainForm *Core() const { return core_; }
    TActionViews *Views() const { return views_; }

private:
    // The columns of one Controls row, copied when it is located: a login
    // dialog or an entry window may move the table on.
    struct TRowData {
        QHash<QString, Variant> v;
        Variant get(const char *name) const { return v.value(QString::fromLatin1(name).toLower()); }
        bool isNull(const char *name) const { return get(name).isNull(); }
        QString s(const char *name) const { return get(name).toString(); }
        int i(const char *name) const { return isNull(name) ? 0 : int(get(name).toInt()); }
        bool b(const char *name) const { return !isNull(name) && get(name).toBool(); }
        int ID() const { return i("ID"); }
    };
    bool locate(int id, TRowData &row) const;
    bool allowed(const TRowData &row, const TControlHit &hit) const;
    TVar *varByName(const TRowData &row, const QString &name, bool report) const;
    // The variable a column names, when it can take a write (else on the error line).
    TVar *writableVar(const TRowData &row, const char *column) const;
    void writeChoice(const TControlHit &hit, int value, const QString &text);
    bool plcReachable(const TVar &v) const;
    void jump(int op, const TRowData &row);
    void showChartTab(int grafikonID);
    void writeValue(TVar &v, double value, const QString &event, const QString &text, double oldValue);
    void reportWriteFailed(const TVar &v, const QString &why);
    bool writeCurves(const TControlHit &hit, const TParGrafTable &table, QPoint cursor);
    double calc(const TRowData &row, const QString &name, const QString &label, const QString &expression) const;
    void openMenu(const TRowData &row, TVar &v, const TControlHit &hit);
    void showModValue(const TVar &v, int fmt, const TControlHit &hit, int tag, const QString &rights,
                      std::optional<qint64> min, std::optional<qint64> max, bool bothLabels);
    void showKeyPad(const TVar &v, const TControlHit &hit, int tag, const QString &rights, const QString &text,
                    const QString &min, const QString &max);
    void loadRecipe(const TRowData &row);
    struct TTableHit;
    // The table's row, description and the variable of the cell clicked;
    // false for fixed cells and cells without a variable.
    bool tableCell(const TControlHit &hit, TTableHit &t) const;

    TMainForm *core_;
    TActionViews *views_;
};

} // namespace tv
