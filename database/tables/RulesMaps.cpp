// Rules of map pages, controls, chart pages and lines, colour and caption
// schemas.
#include "common/ErrorLine.h"
#include "common/Clock.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/tables/ChartTabs.h"
#include "database/tables/RuleSupport.h"
#include <QSqlError>
#include <QSqlQuery>

namespace tv {
namespace rules {

namespace {

// The window colour (COLOR_WINDOW) as the colour columns store it.
constexpr TColor clWindow = TColor(0xFF000005u);

// Runs while the existing rows can still be read and keeps the last page's colour and index in the
// rule state. The AfterInsert handler of MapsT then fills the new row from there: after a last
// index of 4 the new page gets 5.
void MapsBeforeInsert(TDm &dm, TDataSet &ds)
{
    TRuleState &st = dm.Rules();
    // A new page has no earlier name; AfterPost hands this empty text to RenameMapTab.
    st.MapsOldName.clear();
    if (ds.IsEmpty()) {
        // The first page: the window colour, index 1 (0 would be black).
        st.MapsLastColor = clWindow;
        st.MapsLastIndex = 0;
        return;
    }
    // Moves the dataset to its last row in the current order; numbering continues from that row,
    // not from a computed maximum.
    ds.Last();
    st.MapsLastColor = F(ds, "Color")->IsNull() ? clWindow : TColor(F(ds, "Color")->AsInteger());
    st.MapsLastIndex = int(F(ds, "MapIndex")->AsInteger());
}

void MapsBeforePost(TDm &dm, TDataSet &ds)
{
    const QString name = F(ds, "MapName")->AsString();
    bool taken = false;
    try {
        // The row's own ID is excluded, so an edited page can be posted with its name unchanged.
        taken = NameTaken(dm.Connection, "Maps", "MapName", name, F(ds, "ID")->Value());
    } catch (const std::exception &) {
        return;   // the check cannot run: the post goes on
    }
    if (taken) {
        // The refusal stands outside the try block, so the handler that lets a failed check pass
        // has no chance to swallow it.
        ErrorInfo(QStringLiteral("Már van térkép lap ezzel a névvel: ") + name);
        Abort();
    }
}

void GrafikonBeforePost(TDm &dm, TDataSet &ds)
{
    if (ds.State() == DataSetState::Insert) {
        const QString name = F(ds, "Grafikon")->AsString();
        // Stays false when the lookup throws, so a check that cannot run does not hold up the
        // post.
        bool taken = false;
        try {
            // A new row has no stored self to leave out, hence the null ID: any row with this name
            // counts. Charts are looked up through ConnectData, map pages through Connection.
            taken = NameTaken(dm.ConnectData, "Grafikon", "Grafikon", name, Variant());
        } catch (const std::exception &) {
        }
        if (taken) {
            ErrorInfo(QStringLiteral("Már van grafikon ezzel a névvel: ") + name);
            Abort();
        }
    }
    // Takes the rights from the current row of UserNowT; with that table closed or empty the field
    // stays null.
    if (F(ds, "Rights")->IsNull() && dm.UserNowT->Active() && !dm.UserNowT->IsEmpty())
        F(ds, "Rights")->SetValue(F(dm.UserNowT, "Rights")->Value());
    // A missing interval resets all three fields, even if the times were set. Times count in days:
    // 1/24 is one hour, the start lies 60 minutes back and the end 600 seconds ahead.
    if (F(ds, "Intervallum")->IsNull()) {
        const TDateTime now = TClock::Now();
        F(ds, "Intervallum")->SetAsFloat(1.0 / 24.0);
        F(ds, "StartTime")->SetAsDateTime(now - 60.0 / 1440.0);
        F(ds, "EndTime")->SetAsDateTime(now + 600.0 / 86400.0);
    }
    if (F(ds, "Trend")->IsNull())
        F(ds, "Trend")->SetAsBoolean(false);
}

void GrafikonLinesAfterInsert(TDm &dm, TDataSet &ds)
{
    static const int colors[10] = {0x0000FF, 0xFF0000, 0x008000, 0x00FFFF, 0x000080,
                                   0x0080FF, 0x800080, 0x808080, 0xFFFF00, 0x800000};
    const int n = ds.RecordCount();
    // BeforeInsert of GrafikonLinesT has stored the last line's index, or 0 when there was none,
    // so the first line gets 1.
    F(ds, "LIndex")->SetAsInteger(dm.Rules().GrafikonLinesLastIndex + 1);
    F(ds, "LeftAxis")->SetAsBoolean(false);
    // The colour changes with every line and the style with every ten, which gives 30 different
    // pairs before they repeat. For n = 23 that is colors[3] with style 2, and n = 30 starts again
    // with colors[0] and style 0.
    F(ds, "Color")->SetAsInteger(colors[n % 10]);
    F(ds, "LineStyle")->SetAsInteger((n % 30) / 10);
    F(ds, "LineWidth")->SetAsInteger(2);
    F(ds, "PointStyle")->SetAsInteger(0);
    F(ds, "Visible")->SetAsBoolean(true);
    F(ds, "Offset")->SetAsFloat(0);
    F(ds, "Smooth")->SetAsBoolean(false);
}

// Switch points of a colour schema with that many colours; empty: no change.
QList<double> SwitchPoints(qint64 maxColors)
{
    // For 2 to 9 colours the list holds one point fewer than colours, spread evenly up to 100 and
    // rounded to one decimal: 4 colours give 100/3, 200/3 and 100.
    switch (maxColors) {
    case 2: return {100};
    case 3: return {50, 100};
    case 4: return {33.3, 66.7, 100};
    case 5: return {25, 50, 75, 100};
    case 6: return {20, 40, 60, 80, 100};
    case 7: return {16.7, 33.3, 50, 66.7, 83.3, 100};
    case 8: return {14.3, 28.6, 42.9, 57.1, 71.4, 85.7, 100};
    case 9: return {12.5, 25, 37.5, 50, 62.5, 75, 87.5, 100};
    case 10: return {11.1, 22.2, 33.3, 44.4, 55.6, 66.7, 77.8, 88.9};
    default: return {};
    }
}

} // namespace

// The handlers keep a plain pointer to the data module, so it must outlive them. They pass values
// from one event to the next through Rules(), which means that a Before handler and its After
// partner have to be changed together.
void AttachMapRules(TDm &dm)
{
    TDm *d = &dm;
    dm.MapsT->BeforeInsert = [d](TDataSet &x) { MapsBeforeInsert(*d, x); };
    dm.MapsT->AfterInsert = [d](TDataSet &x) {
        F(x, "Color")->SetAsInteger(d->Rules().MapsLastColor);
        F(x, "MapIndex")->SetAsInteger(d->Rules().MapsLastIndex + 1);
    };
    // Keeps the name from before the edit; after the post the field holds the new one, and
    // RenameMapTab needs both.
    dm.MapsT->BeforeEdit = [d](TDataSet &x) { d->Rules().MapsOldName = F(x, "MapName")->AsString(); };
    dm.MapsT->BeforePost = [d](TDataSet &x) { MapsBeforePost(*d, x); };
    dm.MapsT->AfterPost = [d](TDataSet &x) {
        // Without a main window the post still goes through and only the tab update is left out.
        if (d->MainWindow)
            d->MainWindow->RenameMapTab(d->Rules().MapsOldName, F(x, "MapName")->AsString(),
                                        TColor(F(x, "Color")->AsInteger()));
    };

    dm.ControlsT->AfterInsert = [d](TDataSet &x) {
        // Counts up before use, so a counter at 0 gives the first control Zorder 1.
        F(x, "Zorder")->SetAsInteger(++d->Rules().ControlZOrderCounter);
    };
    // Makes the text handler for one axis; `flag` names the column that says whether the increment
    // is a time. Only the pointer is captured, so pass a string literal.
    auto increment = [d](const char *flag) {
        return [d, flag](const TField &f, bool display) {
            // Only the display text becomes a time; the text for editing stays a number. With the
            // flag set, 0.25 shows as "06:00" and is edited as "0.25".
            if (display && !f.IsNull() && d->ControlsT->Active() && F(d->ControlsT, flag)->AsBoolean())
                return FormatDateTime(QStringLiteral("hh:nn"), f.AsFloat());
            return f.IsNull() ? QString() : FloatToStr(f.AsFloat(), DotFormatSettings());
        };
    };
    F(dm.ControlsT, "XIncrement")->OnGetText = increment("XDateTime");
    F(dm.ControlsT, "YIncrement")->OnGetText = increment("YDateTime");

    dm.GrafikonT->BeforeInsert = [d](TDataSet &x) {
        d->Rules().GrafikonOldName.clear();
        // Stays 0 for an empty table, so that the first chart gets GIndex 1.
        d->Rules().GrafikonLastIndex = 0;
        if (!x.IsEmpty()) {
            x.Last();
            d->Rules().GrafikonLastIndex = int(F(x, "GIndex")->AsInteger());
        }
    };
    dm.GrafikonT->AfterInsert = [d](TDataSet &x) {
        F(x, "GIndex")->SetAsInteger(d->Rules().GrafikonLastIndex + 1);
        // As this is not null, the default time window in GrafikonBeforePost applies to a new
        // chart only if the interval was cleared before the post.
        F(x, "Intervallum")->SetAsFloat(1.0);
        F(x, "Trend")->SetAsBoolean(true);
        F(x, "BackGroundColor")->SetAsInteger(0xC0C0C0);
        F(x, "ForeColor")->SetAsInteger(0);
        F(x, "GridColor")->SetAsInteger(0xE0E0E0);
        F(x, "GridLeftColor")->SetAsInteger(0xC0C0C0);
    };
    dm.GrafikonT->BeforeEdit = [d](TDataSet &x) { d->Rules().GrafikonOldName = F(x, "Grafikon")->AsString(); };
    dm.GrafikonT->BeforePost = [d](TDataSet &x) { GrafikonBeforePost(*d, x); };
    dm.GrafikonT->AfterPost = [d](TDataSet &x) {
        // Only a changed name asks for the tabs to be arranged again. The old name is empty after
        // an insert, so a new chart with a name also counts as changed.
        if (F(x, "Grafikon")->AsString() != d->Rules().GrafikonOldName && d->MainWindow)
            d->MainWindow->PostGrafikonRendezes();
        d->Rules().GrafikonOldName = F(x, "Grafikon")->AsString();
    };
    dm.GrafikonT->AfterDelete = [d](TDataSet &) {
        if (d->MainWindow)
            d->MainWindow->PostGrafikonRendezes();
    };

    dm.GrafikonLinesT->BeforeInsert = [d](TDataSet &x) {
        d->Rules().GrafikonLinesLastIndex = 0;
        if (!x.IsEmpty()) {
            x.Last();
            d->Rules().GrafikonLinesLastIndex = int(F(x, "LIndex")->AsInteger());
        }
    };
    dm.GrafikonLinesT->AfterInsert = [d](TDataSet &x) { GrafikonLinesAfterInsert(*d, x); };
    // Ties the line to the chart GrafikonT stands on, for edits as well as inserts, so GrafikonT
    // must be on the line's own chart when the line is posted.
    dm.GrafikonLinesT->BeforePost = [d](TDataSet &x) {
        if (d->GrafikonT->Active() && !d->GrafikonT->IsEmpty())
            F(x, "GrafikonID")->SetValue(F(d->GrafikonT, "ID")->Value());
    };
    // Fills ValueName from the SavedFieldsT row whose ID is ValueID: its LongName if there is one,
    // else block and name. Without an ID, an open table or a name the field is not set.
    dm.GrafikonLinesT->OnCalcFields = [d](TDataSet &x) {
        TField *valueId = F(x, "ValueID");
        if (valueId->IsNull() || !d->SavedFieldsT->Active())
            return;
        TDataSet &saved = *d->SavedFieldsT;
        const QList<Variant> key{valueId->Value()};
        const QString longName = saved.Lookup(QStringLiteral("ID"), key, QStringLiteral("LongName")).toString();
        if (!longName.isEmpty()) {
            F(x, "ValueName")->SetAsString(longName);
            return;
        }
        const Variant name = saved.Lookup(QStringLiteral("ID"), key, QStringLiteral("ValueName"));
        if (name.isNull())
            return;
        const QString block = saved.Lookup(QStringLiteral("ID"), key, QStringLiteral("Block")).toString();
        // An empty block adds no dot: the result is "Level", against "Tank.Level" with a block.
        F(x, "ValueName")->SetAsString((block.isEmpty() ? QString() : block + QLatin1Char('.')) + name.toString());
    };

    dm.ColorSchemaT->AfterPost = [d](TDataSet &x) {
        if (d->ColorSchemaList)
            d->ColorSchemaList->Update(x);
    };
    // Writes the points into Exchange1 and on, since the fields count from 1 and the list from 0.
    // Four colours set Exchange1 to Exchange3 and leave the higher ones as they were; a count
    // without a list changes nothing.
    F(dm.ColorSchemaT, "MaxColors")->OnChange = [](TField &f) {
        const QList<double> points = SwitchPoints(f.AsInteger());
        for (int i = 0; i < points.size(); ++i)
            f.DataSet()->FieldByName(QStringLiteral("Exchange") + QString::number(i + 1))->SetAsFloat(points[i]);
    };

    dm.CaptionSchemaT->BeforeInsert = [d](TDataSet &) { d->Rules().CaptionSchemaOldText.clear(); };
    dm.CaptionSchemaT->BeforeEdit = [d](TDataSet &x) {
        // Despite its name, CaptionSchemaOldText holds the row's ColorSchemaID from before the
        // edit; it is empty after an insert.
        d->Rules().CaptionSchemaOldText = F(x, "ColorSchemaID")->AsString();
    };
    dm.CaptionSchemaT->AfterPost = [d](TDataSet &) {
        if (d->MainWindow)
            d->MainWindow->ChangeCaptionSchema(d->Rules().CaptionSchemaOldText);
    };
}

} // namespace rules

int TDm::MinMapZOrder(int MapID)
{
    const Variant v = Connection->ScalarValue(QStringLiteral("SELECT MIN(Zorder) FROM Controls WHERE MapID = ?"), {MapID});
    // MIN over no rows is NULL in SQL, so a map without controls gives 0, the same as a map whose
    // lowest Zorder is 0.
    return v.isNull() ? 0 : int(v.toInt());
}

int TDm::MaxMapZOrder(int MapID)
{
    const Variant v = Connection->ScalarValue(QStringLiteral("SELECT MAX(Zorder) FROM Controls WHERE MapID = ?"), {MapID});
    // Likewise 0 for a map without controls, which a caller cannot tell from a highest Zorder of
    // 0.
    return v.isNull() ? 0 : int(v.toInt());
}

void TDm::GrafikonRendezes()
{
    // With the chart table closed the tabs keep their present captions; they are not cleared.
    if (!GrafikonT->Active())
        return;
    QStringList captions;
    for (const TChartTab &t : ChartTabs(*GrafikonT))
        captions << t.Caption;
    if (MainWindow)
        MainWindow->SetChartTabCaptions(captions);
}

} // namespace tv
