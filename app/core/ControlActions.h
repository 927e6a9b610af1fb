#pragma once
// What an operator's action on a map control hands to the action logic:
// plain data taken from the control when it fired, so the logic runs and is
// tested without widgets. The map screens install the implementation.

#include "common/DelphiFmt.h"
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QList>
#include <QString>
#include <optional>

namespace tv {

struct TControlHit {
    int ID = 0;                 // Controls.ID (the control's Tag)
    QString Name;               // component name (the name of evaluations)
    QRect Screen;               // the control's rectangle on its screen
    QRect ScreenArea;           // the screen that holds the control
    QPoint Cursor;              // the mouse position on the screen
    QPointer<QObject> Control;  // the login dialog is placed next to it
    bool Checked = false;       // check box: state before the click
    int Item = -1;              // radio group item, page control page
    QString ItemText;
    double Position = 0;        // bar graph or gauge position
    bool ColorBar = false;
    TColor BarColor = 0;
    bool IsImage = false;       // image: the picture shown and their count
    int ImageIndex = 0;
    int ImageCount = 0;
    int PopupWindowTag = 0;     // pop-up chart window the control lies in (0 none)
    QPoint Cell{-1, -1};        // table: the cell clicked (column, row; -1 outside)
    QPoint Cells;               // table: its column and row counts, fixed ones included
};

class TControlActions {
public:
    virtual ~TControlActions() = default;
    virtual void BitBtnClickClick(const TControlHit &hit) = 0;
    virtual void BitBtnReadOnlyClick(const TControlHit &hit) = 0;
    // Returns the image's new picture (the same when nothing changed).
    virtual int JumpClick(const TControlHit &hit) = 0;
    virtual void ValueClick(const TControlHit &hit) = 0;
    virtual void ValueDblClickDblClick(const TControlHit &hit) = 0;
    virtual void CheckBox1Click(const TControlHit &hit) = 0;
    virtual void RadioGroup1Click(const TControlHit &hit) = 0;
    virtual void BarGraphChange(const TControlHit &hit) = 0;
    virtual void PCChange(const TControlHit &hit) = 0;
    virtual void ChartDblClick(const TControlHit &hit) = 0;
    virtual void StringGridClick(const TControlHit &hit) = 0;
    virtual void StringGridDblClick(const TControlHit &hit) = 0;
    // The calendar's double click may change a day; after the change, its line.
    virtual bool CalendarChangeCheck(const TControlHit &hit) = 0;
    virtual void CalendarChanged(const TControlHit &hit, const QString &dayText, const QString &kind) = 0;
    virtual void CalendarEnter(const TControlHit &hit) = 0;
    // Entry windows: for a value display (its row) and for a table cell
    // (format and limits given; empty = none). varID 0: no variable.
    virtual void ModVarItem(int varID, const TControlHit &hit) = 0;
    virtual void ModVarItem2(int varID, int fmt, const TControlHit &hit, std::optional<double> min,
                             std::optional<double> max) = 0;
};

} // namespace tv
