// The value push: after every scan the rows of the shown pages are read and
// each live control gets its visibility, blinking, values, texts and colours.
#include "app/core/MainForm.h"
#include "common/ProgramDir.h"
#include "controls/BlinkText.h"
#include "controls/KvScrollBox.h"
#include "database/ColorSchema.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/MonitorForm.h"
#include "maps/Panes.h"
#include "maps/PushKinds.h"
#include "maps/SchemaColors.h"
#include "maps/PopupMapFormView.h"
#include "maps/runtime/MapRuntime.h"
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>

namespace tv {

QStringList CaptionLines(const QString &text);

qint64 TMapPages::FigureRebuilds() { return TAbra::TotalRebuilds(); }

namespace {
QString rowID(const TDataSet &row) { return row.FieldByName(QStringLiteral("ID"))->AsString(); }
// These rows are left out of the page passes and get their points in a pass of their own, which
// covers every box they stand in.
bool liveChart(const TDataSet &row)
{
    return row.FieldByName(QStringLiteral("DisplayContent"))->AsInteger() == 2 &&
           row.FieldByName(QStringLiteral("ControlType"))->AsString().startsWith('8');
}
// Clears the flag on every way out, exceptions included. It sets false and does not restore the
// former value, so it may only be created while the flag is false.
struct BusyGuard {
    bool &flag;
    explicit BusyGuard(bool &f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};
} // namespace

void TMapPages::pushPass(TSqlQuery &q, TKvScrollBox *box, bool withId, const char *)
{
    // The query may come from the cache with its cursor still at the end of the last push, so it
    // is rewound here and not reopened.
    for (q.First(); !q.Eof(); q.Next()) {
        if (!liveChart(q)) {
            // An error belongs to its row: it is reported, with the ID if asked, and the remaining
            // rows still get their values.
            try {
                SetMapControlValue(q, box);
            } catch (const std::exception &e) {
                core_->WErrorInfo(QStringLiteral("Hiba térkép frissítéskor! ") + QString::fromUtf8(e.what()) +
                                  (withId ? QStringLiteral(" ID:") + rowID(q) : QString()));
            }
        }
        // Checked after each row, so that closing the window ends the pass at once and not after
        // the last control.
        if (core_->FInFormClose)
            return;
    }
}

// Rows of the push's statements by statement text, for the file as it was
// at `stamp` (taken before they were read: a write in between reads them
// again next time).
struct TMapRowCache {
    // The connection is part of the stamp, so rows read through a former connection are dropped
    // even if both counters happen to agree.
    const TConnection *connection = nullptr;
    qint64 dataVersion = -1, totalChanges = -1;
    // Held by shared pointers so that a query keeps its address when the hash grows; pushRows
    // hands out references to them.
    QHash<QString, std::shared_ptr<TSqlQuery>> rows;
};

// Gives the open query for a statement, reusing the rows of an earlier push while the stamp is
// unchanged. The reference lasts until a later call finds a new stamp, because clearing the cache
// destroys the queries.
TSqlQuery &TMapPages::pushRows(const QString &sql)
{
    if (!pushRows_)
        pushRows_ = std::make_shared<TMapRowCache>();
    TMapRowCache &cache = *pushRows_;
    TConnection *c = Dm->Connection;
    // Other connections' and processes' commits move data_version, this
    // connection's writes total_changes(); SQL Server reads every time.
    const bool stamped = !c->Dialect().isSqlServer();
    qint64 version = -1, changes = -1;
    if (stamped) {
        version = c->ScalarValue(QStringLiteral("PRAGMA data_version")).toInt();
        changes = c->ScalarValue(QStringLiteral("SELECT total_changes()")).toInt();
    }
    // The stamp covers the whole file, not the Controls table alone. If total_changes() moves from
    // 812 to 813 because of a write anywhere, all the kept statements are dropped and read again
    // when next asked for.
    if (!stamped || cache.connection != c || cache.dataVersion != version || cache.totalChanges != changes) {
        cache.rows.clear();
        cache.connection = c;
        cache.dataVersion = version;
        cache.totalChanges = changes;
    }
    // The lookup itself adds an empty entry for a new statement. If opening fails, that entry is
    // removed before the error goes on, so the next push tries again. `q` refers into the hash and
    // may not be used after the removal.
    std::shared_ptr<TSqlQuery> &q = cache.rows[sql];
    if (!q || !q->Active()) {
        q = std::make_shared<TSqlQuery>(QStringLiteral("TerkepQ"), c);
        q->UpdateTable = QStringLiteral("Controls");
        q->SetSQL(sql);
        try {
            q->Open();
        } catch (...) {
            cache.rows.remove(sql);
            throw;
        }
    }
    return *q;
}

// One push runs in a fixed order: the shown main page, the live charts, the monitor windows, then
// the pop-ups. A call that arrives while one is running returns at once. In designer mode only the
// live charts are served, so the controls being edited stay as they are.
void TMapPages::TerkepFrissites()
{
    if (MapRefreshBusy || !Dm || !Dm->Connection)
        return;
    BusyGuard busy(MapRefreshBusy);
    const bool designer = core_->TervezoModStatus;
    auto pageRows = [&](int tag) -> TSqlQuery & {
        return pushRows(QStringLiteral("select * from controls where mapid=") + QString::number(tag) +
                        QStringLiteral(" or AllPage=1 order by mapid, parentid, parentpageindex, zorder"));
    };
    // The shown page of a page control: every row of its map and of AllPage.
    // False when the refresh ends (no page or box, or the window closes).
    auto shownPagePass = [&](QTabWidget *tabs) {
        // A page control can have pages but no current one; the first is then selected so that
        // there is something to push.
        if (tabs->currentIndex() < 0)
            tabs->setCurrentIndex(0);
        QWidget *page = tabs->currentWidget();
        TKvScrollBox *box = BoxOf(page);
        if (!box)
            return false;
        try {
            pushPass(pageRows(TagOf(page)), box, true, "page");
        } catch (const std::exception &e) {
            core_->WErrorInfo(QStringLiteral("Hiba térkép frissítéskor! (4) ") + QString::fromUtf8(e.what()) +
                              QStringLiteral(" ID:"));
        }
        return !core_->FInFormClose;
    };
    try {
        // Main pass: the shown map page.
        const bool mapTabShown = !pages_ || !terkepTab_ || pages_->currentWidget() == terkepTab_;
        if (mapTabShown && !designer && mapPages_ && mapPages_->count() > 0 && !shownPagePass(mapPages_))
            return;
        // Live charts get their points whichever page shows, in every box
        // that holds them (monitor windows and pop-ups too).
        TSqlQuery &q = pushRows(QStringLiteral("select * from controls where  displaycontent=2 and controltype='8'  "
                                               "order by mapid, parentid, parentpageindex, zorder"));
        for (q.First(); !q.Eof(); q.Next()) {
            // The placing columns are read once per row and reused for each box, which spares
            // repeated lookups by column name.
            const TControlPlace place = placeOf(q);
            for (TKvScrollBox *box : liveChartBoxes(q)) {
                QWidget *control = findControl(box, place);
                // Being on the list does not mean that the chart was built there, for instance
                // after a failed build, so a box without it is passed over.
                if (!control)
                    continue;
                try {
                    setControlValue(q, box, control);
                } catch (const std::exception &e) {
                    core_->WErrorInfo(QStringLiteral("Hiba térkép frissítéskor! ") + QString::fromUtf8(e.what()));
                }
                if (core_->FInFormClose)
                    return;
            }
            if (core_->FInFormClose)
                return;
        }
        if (designer)
            return;
        for (int m = 2; m <= 3; ++m)
            if (TMonitorForm *form = MonitorForm(m); form && form->MapPages->count() > 0 && !shownPagePass(form->MapPages))
                return;
        // Pop-up maps; a pop-up chart's tag is a variable, its points come from the saving pass.
        const QList<TPopupMapForm *> popups = core_->Popups.PopupMapList;
        for (TPopupMapForm *f : popups) {
            auto *view = dynamic_cast<TPopupMapFormView *>(f->Window);
            if (f->Grafikon || !view || !core_->Popups.PopupMapList.contains(f))
                continue;
            // No AllPage condition here: a pop-up shows the rows of its own map only.
            pushPass(pushRows(QStringLiteral("select * from controls where mapid=") + QString::number(f->Tag) +
                              QStringLiteral(" order by mapid, parentid, parentpageindex, zorder")),
                     view->Box, false, "popup");
            if (core_->FInFormClose)
                return;
        }
    } catch (const std::exception &e) {
        core_->WErrorInfo(QStringLiteral("Hiba térkép frissítéskor! (5) ") + QString::fromUtf8(e.what()));
    }
}

QList<TKvScrollBox *> TMapPages::liveChartBoxes(const TDataSet &row) const
{
    // A row is built on its map's pages in the main and monitor windows (an
    // AllPage row on every page there) and in the pop-ups of its map.
    const int mapID = int(row.FieldByName(QStringLiteral("MapID"))->AsInteger());
    const bool allPage = row.FieldByName(QStringLiteral("AllPage"))->AsBoolean();
    QList<TKvScrollBox *> boxes;
    // MapPagesOf gives null for a monitor window that does not exist, so the loop can run over all
    // three numbers on any setup.
    for (int m = 1; m <= 3; ++m)
        if (QTabWidget *tabs = MapPagesOf(m))
            for (int i = 0; i < tabs->count(); ++i)
                if (allPage || TagOf(tabs->widget(i)) == mapID)
                    if (TKvScrollBox *box = BoxOf(tabs->widget(i)))
                        boxes << box;
    for (TPopupMapForm *f : core_->Popups.PopupMapList)
        if (auto *view = dynamic_cast<TPopupMapFormView *>(f->Window); view && !f->Grafikon && f->Tag == mapID)
            if (view->Box && !boxes.contains(view->Box))
                boxes << view->Box;
    return boxes;
}

QWidget *TMapPages::FindControl(TKvScrollBox *Box, const TDataSet &ControlsT) const
{
    return findControl(Box, placeOf(ControlsT));
}

TMapPages::TControlPlace TMapPages::placeOf(const TDataSet &ControlsT)
{
    TControlPlace c;
    c.ID = int(ControlsT.FieldByName(QStringLiteral("ID"))->AsInteger());
    c.MapID = int(ControlsT.FieldByName(QStringLiteral("MapID"))->AsInteger());
    c.ControlType = ControlsT.FieldByName(QStringLiteral("ControlType"))->AsString();
    c.DisplayContent = int(ControlsT.FieldByName(QStringLiteral("DisplayContent"))->AsInteger());
    TField *parentID = ControlsT.FieldByName(QStringLiteral("ParentID"));
    // The null test is kept apart from the number, since a parent of 0 could not otherwise be told
    // from no parent.
    c.HasParent = !parentID->IsNull();
    c.ParentID = parentID->AsInteger();
    TField *ppi = ControlsT.FieldByName(QStringLiteral("ParentPageIndex"));
    c.HasPageIndex = !ppi->IsNull();
    c.ParentPageIndex = int(ppi->AsInteger());
    return c;
}

QWidget *TMapPages::findControl(TKvScrollBox *Box, const TControlPlace &c) const
{
    if (!Box)
        return nullptr;
    // The name is made from the row's own map, not from the page searched, so an AllPage row has
    // the same name on every page.
    const QString name = ControlName(c.ControlType, c.DisplayContent, c.MapID, c.ID);
    if (!c.HasParent)
        return Box->FindComponent(name);
    const QString mapID = QString::number(c.MapID);
    const QString parentID = QString::number(c.ParentID);
    // A parent with pages is looked up by name: map 3 and parent 17 give "Cimke_3_17". The control
    // then has to be a direct child of the page with the given index. Without that page control
    // there is no result.
    if (c.HasPageIndex) {
        auto *pc = qobject_cast<QTabWidget *>(Box->FindComponent(QStringLiteral("Cimke_") + mapID + '_' + parentID));
        if (!pc)
            return nullptr;
        const int index = c.ParentPageIndex;
        if (index >= 0 && index < pc->count())
            return pc->widget(index)->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        // An index beyond the last page falls back to the box itself, which is where
        // InsertMapControl leaves a control whose parent page it cannot find.
        return Box->FindComponent(name);
    }
    // Without a page index only a chart is accepted as the parent, and again only its direct
    // children are searched.
    QWidget *chart = Box->FindComponent(QStringLiteral("Grafikon_") + mapID + '_' + parentID);
    return chart ? chart->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

// Unlike FindControl this starts from the ID alone and reads the row first. An unknown ID gives
// null, while a failed statement throws EDatabaseError. For an AllPage row the main window is
// searched only on the page of the row's own map.
QWidget *TMapPages::FindControlByID(int ID) const
{
    if (!Dm || !Dm->Connection)
        return nullptr;
    TKeptQuery kept = Dm->Connection->Kept(QStringLiteral(
        "select ID, ParentID, ParentPageIndex, MapID, ControlType, DisplayContent from controls where id=?"));
    QSqlQuery &q = *kept;
    q.bindValue(0, ID);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    if (!q.next())
        return nullptr;
    // The values are taken by position, so the order of the columns in the select above and the
    // numbers here have to be changed together.
    TControlPlace c;
    c.ID = q.value(0).toInt();
    c.HasParent = !q.value(1).isNull();
    c.ParentID = q.value(1).toLongLong();
    c.HasPageIndex = !q.value(2).isNull();
    c.ParentPageIndex = q.value(2).toInt();
    c.MapID = q.value(3).toInt();
    c.ControlType = q.value(4).toString();
    c.DisplayContent = q.value(5).toInt();
    if (QWidget *w = findControl(BoxOf(FindMapPage(1, c.MapID)), c))
        return w;
    // Then the pop-up maps in list order; pop-up charts carry no Controls row.
    for (TPopupMapForm *f : core_->Popups.PopupMapList)
        if (auto *view = dynamic_cast<TPopupMapFormView *>(f->Window); view && !f->Grafikon)
            if (QWidget *w = findControl(view->Box, c))
                return w;
    return nullptr;
}

QObject *TMapPages::LiveControlByID(int ID) { return FindControlByID(ID); }

void TMapPages::SetControlTovisible(QWidget *control)
{
    SetKindBlinking(control, 0);
    control->setVisible(true);
}

// A row whose control is not on this box is passed over silently; that is no error, since a build
// may have left it out.
void TMapPages::SetMapControlValue(TDataSet &ControlsT, TKvScrollBox *Box)
{
    if (QWidget *control = FindControl(Box, ControlsT))
        setControlValue(ControlsT, Box, control);
}

// Works in a fixed order: visibility and blinking, then values by type, then schema colours, and
// at the end the error mark and hint. Nothing is evaluated for a hidden control beyond its
// visibility.
void TMapPages::setControlValue(TDataSet &ControlsT, TKvScrollBox *Box, QWidget *control)
{
    TBuildContext ctx{ControlsT};
    QString errorText;
    const QString name = control->objectName();
    // Every expression of the row goes through here and adds to the same errorText, which the end
    // of the method turns into the error mark and the hint.
    auto calc = [&](const char *column, const QString &label) {
        return core_->MapCalcValueOf(name, label, errorText, ctx.s(column));
    };
    const bool designer = core_->TervezoModStatus;
    auto *figure = qobject_cast<TAbra *>(control);
    // An empty type becomes a null character, which matches none of the branches below.
    const QChar type = ctx.s("ControlType").isEmpty() ? QChar() : ctx.s("ControlType").at(0);
    const int type2 = ctx.i("ControlType2");
    const int content = ctx.i("DisplayContent");
    // Kinds that take the blink code.
    const int op = ctx.i("ClickOperation");
    const bool blinks = (type == '1' && type2 <= 1 && type2 >= 0) || type == '4' || type == '2' || type == '5' ||
                        type == '6' || type == '7' || (type == '3' && op >= 0 && op <= 100);
    // Shapes with contents 101 to 105 are handled as other kinds, except 104. So 50 and 104 count
    // as a plain shape, 102 does not; the flag decides on rotation, fill and the way the colours
    // are set.
    const bool shapeKind = type == '2' && (content < 101 || content > 105 || content == 104);

    bool visible = true;
    int blink = 0;
    if (designer) {
        // The push may have moved or resized the figure, so the designer gets it back at its
        // origin, corrected by the current scroll position. Controls are shown steadily here, even
        // if their Visible expression would hide them.
        if (figure) {
            figure->SetErrorFlag(false);
            figure->RestoreOrigin(Box->HorzScrollPosition(), Box->VertScrollPosition());
        }
    } else {
        // An empty Visible column means shown; otherwise a result of 0 hides the control. Blink is
        // evaluated only for a visible one, and an empty column means no blinking.
        visible = ctx.isNull("Visible") || calc("Visible", QStringLiteral("Látható")) != 0;
        if (visible && !ctx.isNull("Blink"))
            blink = int(Round(calc("Blink", QStringLiteral("Villog"))));
    }

    if (visible) {
        if (blink != 0) {
            if (figure)
                figure->setVisible(true);
            if (blinks)
                SetKindBlinking(control, blink);
        } else {
            SetControlTovisible(control);
        }

        // Values by type.
        if (type == '1') {
            if (type2 == 1) {
                // The active alarm and event lines of the control's event group.
                if (auto *t = qobject_cast<TBlinkText *>(control)) {
                    const QString lines = core_->GetEventText(ctx.i("EventViewId")).join(QStringLiteral("\r\n"));
                    // The text is set only when it differs, so an unchanged list of events costs
                    // no redraw at every scan.
                    if (t->Caption() != lines)
                        t->SetCaption(lines);
                }
            } else if (type2 == 6) {
                const qint64 n = Round(calc("CaptionValue", QStringLiteral("VarText")));
                const QStringList ls = CaptionLines(ctx.s("Caption"));
                // The value picks a line of the caption, counted from 0: with three lines, 2 shows
                // the last one. A value outside the list leaves the text as it was.
                if (auto *t = qobject_cast<TBlinkText *>(control); t && n >= 0 && n < ls.size())
                    t->SetCaption(ls[int(n)]);
            } else if (type2 == 10) {
                const int n = int(Round(calc("CaptionValue", QStringLiteral("VarText"))));
                if (auto *v = qobject_cast<TVlcPlayer *>(control))
                    v->Command(n, ctx.s("Caption"), PathJoin(ProgramDir(), QStringLiteral("SnapShots")));
            }
        } else if (type == '2') {
            if (ctx.b("VarPoz")) {
                // Starts from the present place, so an empty column keeps its coordinate. With
                // VarXPoz giving 250 and VarYPoz empty, only x changes. An unchanged result causes
                // no call.
                int l = control->x(), t = control->y();
                if (!ctx.isNull("VarXPoz"))
                    l = int(Round(calc("VarXPoz", QStringLiteral("VarXpoz"))));
                if (!ctx.isNull("VarYPoz"))
                    t = int(Round(calc("VarYPoz", QStringLiteral("VarYpoz"))));
                if (l != control->x() || t != control->y()) {
                    if (figure)
                        figure->SetBounds(l, t, control->width(), control->height());
                    else
                        control->move(l, t);
                }
            }
            if (ctx.b("VarSize")) {
                int w = control->width(), h = control->height();
                if (!ctx.isNull("VarWidth"))
                    w = int(Round(calc("VarWidth", QStringLiteral("VarWidth"))));
                if (!ctx.isNull("VarHeight"))
                    h = int(Round(calc("VarHeight", QStringLiteral("VarHeight"))));
                if (w != control->width() || h != control->height()) {
                    if (figure) {
                        figure->SetBounds(control->x(), control->y(), w, h);
                        // Only a size change takes a new origin; the move above leaves it alone.
                        figure->NewOrigin();
                    } else {
                        control->resize(w, h);
                    }
                }
            }
            if (auto *shape = qobject_cast<TBlinkShape *>(control); shape && shapeKind) {
                shape->SetRotation(int(Round(calc("Rotating", QStringLiteral("Rotating")))));
                // Without a CaptionValue expression the fill ratio stays as it was built, whereas
                // the rotation is evaluated at every push.
                if (!ctx.isNull("CaptionValue"))
                    shape->SetFillRatio(int(Round(calc("CaptionValue", QStringLiteral("FillRatio")))));
            }
        } else if (type == '4') {
            const double v = calc("CaptionValue", QStringLiteral("Érték"));
            if (auto *t = qobject_cast<TBlinkText *>(control)) {
                if (!ctx.isNull("Fejlec"))
                    t->SetFejlec(ctx.s("Fejlec"));
                // The caption is the formatted value between its two fixed texts: with "P: "
                // before and " kW" after, a value formatted as 12.5 reads "P: 12.5 kW". An empty
                // header column leaves the present header.
                t->SetCaption(ctx.s("EloTag") + VarTypeStr(ctx.i("ValueFormat"), v) + ctx.s("UtoTag"));
            }
        }
        if (type == '2' || type == '3' || type == '5' || type == '6' || type == '7')
            PushFigureValues(core_, ctx, control, calc);
        if (type == '8' && content != 4)
            PushChartValues(core_, ctx, control, calc, ParamGraphBuffers);
        if (type == '8' && content == 4)
            PushTableValues(core_, control);

        // Colours from the schema.
        if (!ctx.isNull("ColorSchema") && !ctx.isNull("ColorValueMin") && !ctx.isNull("ColorValueMax")) {
            // The value and both limits are expressions, so the limits can follow variables as
            // well. The block runs only when the schema and both limits are filled in.
            const double v = calc("ColorValue", QStringLiteral("Színérték"));
            const double mn = calc("ColorValueMin", QStringLiteral("Színértékmin."));
            const double mx = calc("ColorValueMax", QStringLiteral("Színértékmax"));
            const int schema = ctx.i("ColorSchema");
            if (!core_->ColorSchemaList->FindID(schema)) {
                // The control keeps its colours and shows the error; the line is written once.
                static QSet<int> reported;
                const QString line = QStringLiteral("Ismeretlen színséma: ") + QString::number(schema) +
                                     QStringLiteral(" ID:") + QString::number(ctx.ID());
                errorText += (errorText.isEmpty() ? QString() : QStringLiteral("; ")) + line;
                // The hint gets the error at every push, but the log line is written once per
                // control ID while the program runs; otherwise each scan would repeat it.
                if (!reported.contains(ctx.ID())) {
                    reported.insert(ctx.ID());
                    core_->WErrorInfo(line);
                }
            }
            // The maximum stands before the minimum in this call and in GetColor below.
            const TMyColorArray c = core_->ColorSchemaList->GetColorArray(schema, float(v), float(mx), float(mn));
            // A colour the schema cannot give (unknown schema, equal limits) is kept.
            auto setIf = [](TColor col, auto &&fn) {
                if (col != clNone)
                    fn(col);
            };
            auto *shape = qobject_cast<TBlinkShape *>(control);
            auto *text = qobject_cast<TBlinkText *>(control);
            const bool textPanel = type == '1' && (type2 == 0 || type2 == 1 || type2 == 4 || type2 == 6);
            if (type == '4' && text && ctx.i("Alignment") == 8) {
                static const char *const cols[] = {"Gradient0", "Gradient45", "Gradient90", "Gradient135",
                                                   "Gradient180", "Gradient225", "Gradient270", "Gradient315"};
                setIf(c[0], [&](TColor col) { text->SetGradients(0, col); });
                // The columns hold variable IDs, one for each direction in steps of 45 degrees.
                // Slot 0 has the colour of the control's own value, and slots 1 to 8 that of the
                // mean with the neighbour: own 20 and neighbour 30 are coloured as 25.
                for (int k = 0; k < 8; ++k) {
                    const double other = core_->Vars->GetValueByID(ctx.i(cols[k]));
                    setIf(core_->ColorSchemaList->GetColor(schema, 1, float((other + v) / 2), float(mx), float(mn)),
                          [&](TColor col) { text->SetGradients(k + 1, col); });
                }
            }
            // Texts take three colours of the array and shapes the first two. Whatever is neither
            // goes to ApplySchemaColors with the whole array.
            if (text && (textPanel || type == '4')) {
                setIf(c[0], [&](TColor col) { text->SetAbraColor(col); });
                setIf(c[1], [&](TColor col) { text->SetToColor(col); });
                setIf(c[2], [&](TColor col) { text->SetFontColor(col); });
            } else if (shape && shapeKind) {
                setIf(c[0], [&](TColor col) { shape->SetAbraColor(col); });
                setIf(c[1], [&](TColor col) { shape->SetToColor(col); });
            } else {
                ApplySchemaColors(control, c);
            }
        }
    } else {
        // Blinking is ended before hiding, so that a blink still running cannot bring the control
        // back.
        SetKindBlinking(control, 0);
        control->setVisible(false);
    }

    if (figure) {
        // The hint is put together afresh from the row at each push, so an error text disappears
        // by itself once the expressions work again. With both present, the error stands on a line
        // below the row's own hint.
        figure->SetErrorFlag(!errorText.isEmpty() && !designer);
        QString hint = ctx.s("Hint");
        if (!errorText.isEmpty())
            hint = hint.isEmpty() ? errorText : hint + QStringLiteral("\r\n") + errorText;
        if (figure->toolTip() != hint)
            figure->setToolTip(hint);
    }
}

} // namespace tv
