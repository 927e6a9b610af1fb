// The parameter curve editor: its table, drags and ".params" files in a
// temporary program folder, and its window offscreen through real widgets.
#include "charts/runtime/ParGraf.h"
#include "charts/ui/PlotLayer.h"
#include "charts/ui/ParGrafView.h"
#include "common/FormPlacement.h"
#include "database/dataset/DataSet.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tv;
using tvtest::ProgramFolder;

namespace {

using Values = QList<std::optional<double>>;
// Times on the axis are fractions of a day, so 6:05 is 365 * Minute. The settings give daily break
// points in whole minutes instead: 360 there is 0.25 on the axis.
constexpr double Minute = 1.0 / 1440.0;

// K curves over N break points; values: the break points, then each curve.
TParGrafSettings settings(int kind, int curves, int points, const Values &values)
{
    // With 2 curves over 3 points, {0, 1, 2, 10, 20, 30, 40, 50, 60} means break points 0, 1, 2,
    // then 10, 20, 30 for the first curve and 40, 50, 60 for the second.
    TParGrafSettings s;
    s.Kind = kind;
    s.Curves = curves;
    s.Points = points;
    s.Values = values;
    // This value range is what later tests run into: a drag to 500 stops at 100, and a file
    // holding 150 is refused.
    s.YMin = -10;
    s.YMax = 100;
    s.FirstVarName = QStringLiteral("Kulso");
    return s;
}

std::unique_ptr<TParGrafForm> opened(const TParGrafSettings &s)
{
    // Open settles the break points, so the form is handed out after it and the tests see the
    // table a user would start from.
    auto f = std::make_unique<TParGrafForm>(s);
    f->Open();
    return f;
}

QList<double> xs(const TParGrafForm &f)
{
    QList<double> out;
    for (int r = 0; r < f.RowCount(); ++r)
        out << f.RowX(r);
    return out;
}

// Equal within a millisecond of a day (times) or exactly (values).
void expectXs(const TParGrafForm &f, const QList<double> &want)
{
    // A wrong count leaves this helper, not the calling test, before the loop can ask for a row
    // that isn't there.
    ASSERT_EQ(f.RowCount(), want.size());
    for (int r = 0; r < f.RowCount(); ++r)
        EXPECT_NEAR(f.RowX(r), want[r], 1e-9) << "row " << r;
}

QByteArray readAll(const QString &name)
{
    QFile f(name);
    // A file that can't be opened reads as empty, so comparing with expected text fails rather
    // than crashes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &name, const QByteArray &text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is closed when the helper returns, so its whole text is on disk before a test loads
    // it.
    f.write(text);
}

} // namespace

// Usable break points are kept, daily ones after snapping to five minutes. Otherwise all of them
// are spread evenly: four daily ones every 6 hours, three over [0, 30] at 0, 10 and 20 (the range
// divided by the count, so the upper end stays free), and without a range 0, 1, 2.
TEST(ParGraf, BreakPointsAtOpening)
{
    struct Case {
        const char *what;
        int kind;
        Values points;
        bool canSame;
        std::optional<double> xmin, xmax;
        QList<double> rows;
    };
    const Case cases[] = {
        {"daily, whole hours", 0, {0, 360, 720, 1080}, false, {}, {}, {0, 0.25, 0.5, 0.75, 1}},
        {"daily, 367 minutes snaps to 6:05", 0, {0, 367, 720, 1080}, false, {}, {}, {0, 365 * Minute, 0.5, 0.75, 1}},
        {"daily, not ascending: evenly", 0, {0, 720, 360, 1080}, false, {}, {}, {0, 0.25, 0.5, 0.75, 1}},
        {"daily, unreadable: evenly", 0, {0, std::nullopt, 720, 1080}, false, {}, {}, {0, 0.25, 0.5, 0.75, 1}},
        {"numeric, not ascending, range", 1, {5, 3, 7}, false, 0, 30, {0, 10, 20}},
        {"numeric, not ascending, no range", 1, {5, 3, 7}, false, {}, {}, {0, 1, 2}},
        {"numeric, equal ones refused", 1, {1, 1, 2}, false, {}, {}, {0, 1, 2}},
        {"numeric, equal ones allowed", 1, {1, 1, 2}, true, {}, {}, {1, 1, 2}},
        {"numeric, all equal", 1, {4, 4, 4}, true, {}, {}, {0, 1, 2}},
        {"numeric, outside the range", 1, {1, 2, 50}, false, 0, 30, {0, 10, 20}},
        {"numeric, usable", 1, {-20, 0.123456, 15}, false, -20, 20, {-20, 0.123456, 15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int n = int(c.points.size());
        Values v = c.points;
        // The curve gets 10, 20, 30 and so on, so row 0 still reading 10 shows that respacing
        // moves the break points and not the values.
        for (int i = 0; i < n; ++i)
            v << 10.0 * (i + 1);
        TParGrafSettings s = settings(c.kind, 1, n, v);
        s.XCanSame = c.canSame;
        s.XMin = c.xmin;
        s.XMax = c.xmax;
        // A fresh folder for each case, made before the form opens, so the errors collected belong
        // to this case alone.
        ProgramFolder pf;
        auto f = opened(s);
        expectXs(*f, c.rows);
        EXPECT_EQ(f->RowValue(0, 0), 10);
        // The daily programme's last row is the day's end with row 0's values.
        if (c.kind == 0)
            EXPECT_EQ(f->RowValue(n, 0), 10);
        // The one unreadable break point in the table stands at index 1. Points that are merely
        // out of order are respaced without the flag or the message.
        const bool unread = !c.points[1].has_value();
        EXPECT_EQ(f->Table().Unread, unread);
        EXPECT_EQ(pf.errors.contains(ParGrafText::BadData), unread);
    }
}

TEST(ParGraf, DailyEndsFollowEachOtherAndTypedValuesClearTheUnread)
{
    ProgramFolder pf;
    // Three break points at 0:00, 8:00 and 16:00, then two curves; the second curve's first value
    // is unreadable. The form shows a fourth row for 24:00.
    auto f = opened(settings(0, 2, 3, {0, 480, 960, 1, 2, 3, std::nullopt, 5, 6}));
    ASSERT_EQ(f->RowCount(), 4);
    EXPECT_TRUE(f->Table().Unread);
    f->SetCell(0, 1, 7);   // row 0 of curve 2: typed
    // That cell was the one unreadable value, so typing over it clears the flag for the table.
    EXPECT_FALSE(f->Table().Unread);
    EXPECT_EQ(f->RowValue(3, 1), 7);
    f->SetCell(3, 0, 9);   // 24:00 changes 0:00
    EXPECT_EQ(f->RowValue(0, 0), 9);
    EXPECT_DOUBLE_EQ(f->RowX(3), 1.0);
    EXPECT_DOUBLE_EQ(f->RowX(0), 0.0);
    const TParGrafTable t = f->Table();
    // The 24:00 row is for display: the table handed on has the three real rows, with break points
    // back in minutes. The 9 typed at 24:00 appears as the first curve's value at 0:00.
    EXPECT_EQ(t.Rows.size(), 3);
    EXPECT_EQ(ParGrafValues(t), (QList<double>{0, 480, 960, 9, 2, 3, 7, 5, 6}));

    // Counts above 12 are held at 12, as the push reads them.
    auto big = opened(settings(1, 20, 30, {}));
    EXPECT_EQ(big->GrafikonCount, 12);
    EXPECT_EQ(big->RowCount(), 12);
    // Twelve break points plus twelve curves of twelve values each.
    EXPECT_EQ(ParGrafValues(big->Table()).size(), 12 * 13);
}

TEST(ParGraf, DragsStayWithinTheirNeighboursAndSnap)
{
    ProgramFolder pf;
    TParGrafSettings s = settings(0, 1, 4, {0, 360, 720, 1080, 10, 20, 30, 40});
    s.Fixed = {2};   // break point 2: row 1 at 6:00
    auto f = opened(s);
    using A = TParGrafForm::TArea;
    using G = TParGrafForm::TGrab;
    // The fixed one is passed over; nothing else lies within 10 minutes.
    EXPECT_EQ(f->Press(0.25, 0, A::Below), G::None);
    // Two minutes from the end would be near enough to grab, but the end of the day is not a break
    // point that can be moved.
    EXPECT_EQ(f->Press(1 - 2 * Minute, 0, A::Below), G::None);   // 24:00 stays
    ASSERT_EQ(f->Press(0.5 + 3 * Minute, 0, A::Below), G::BreakPoint);
    EXPECT_EQ(f->DragRow(), 2);
    // A dragged point must stay one step, here five minutes, away from each neighbour: between
    // 6:05 and 17:55 for the one at noon. This keeps the break points ascending.
    EXPECT_NEAR(f->MoveLowLimit, 0.25 + 5 * Minute, 1e-12);
    EXPECT_NEAR(f->MoveHighLimit, 0.75 - 5 * Minute, 1e-12);
    EXPECT_EQ(f->Press(0.75, 0, A::Below), G::None);   // no second drag
    // 0.1 of a day is 2:24, before the fixed point at 6:00, so the drag stops at the low limit.
    f->Move(0.1, 0);
    EXPECT_NEAR(f->RowX(2), 0.25 + 5 * Minute, 1e-12);
    EXPECT_EQ(f->MoveLabelText(), "06:05");
    f->Move(0.99, 0);
    EXPECT_NEAR(f->RowX(2), 0.75 - 5 * Minute, 1e-12);
    // Dropped at 13:02, the point snaps to 13:00, which is 780 minutes in the pushed values.
    f->Release(13 * 60 * Minute + 2 * Minute, 0);
    EXPECT_NEAR(f->RowX(2), 13 * 60 * Minute, 1e-12);
    EXPECT_EQ(f->Grabbed(), G::None);
    EXPECT_EQ(ParGrafValues(f->Table())[2], 780);

    // A curve value: unsnapped with YIncrement 0, held within the axis.
    f->SelectedSerie = 0;
    // A press inside the plot takes hold of the selected curve's value at the nearby break point,
    // here 18:00. The press height need not match the value: 50 against 40. From then on the
    // mouse's height counts, not its place along the axis.
    ASSERT_EQ(f->Press(0.75 + Minute, 50, A::Plot), G::Value);
    f->Move(0, 41.234);
    EXPECT_DOUBLE_EQ(f->RowValue(3, 0), 41.234);
    f->Release(0, 500);
    EXPECT_DOUBLE_EQ(f->RowValue(3, 0), 100);
    f->YIncrement = 5;
    ASSERT_EQ(f->Press(0.75, 50, A::Plot), G::Value);
    // With an increment of 5 the release at 41.234 goes to 40, the nearest step.
    f->Release(0, 41.234);
    EXPECT_DOUBLE_EQ(f->RowValue(3, 0), 40);

    // Numeric axis without a step: a hundredth of the axis range.
    TParGrafSettings n = settings(1, 1, 3, {0, 10, 20, 1, 2, 3});
    n.XMin = 0;
    n.XMax = 50;
    auto g = opened(n);
    // The range is 50 wide, so the step is 0.5. It serves both as the gap kept to the neighbours,
    // giving limits of 0.5 and 19.5, and as the snapping grid.
    EXPECT_DOUBLE_EQ(g->Step(), 0.5);
    ASSERT_EQ(g->Press(10.4, 0, A::Below), G::BreakPoint);
    EXPECT_DOUBLE_EQ(g->MoveLowLimit, 0.5);
    EXPECT_DOUBLE_EQ(g->MoveHighLimit, 19.5);
    g->Release(12.26, 0);
    // 12.26 is 24.52 steps, which rounds to 25 steps or 12.5.
    EXPECT_DOUBLE_EQ(g->RowX(1), 12.5);
}

// The file keeps its own format whatever the machine's locale.
TEST(ParGraf, FilesRoundTripUnderEveryLocale)
{
    for (const QLocale &locale : {QLocale(QLocale::Hungarian, QLocale::Hungary), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        ProgramFolder pf;
        auto f = opened(settings(1, 2, 3, {-20, 0.123456, 15, 1.5, 2, 3, 4, 5, 99.25}));
        const QString name = f->LastFile();
        EXPECT_EQ(name, pf.path("Params/Param.Params"));
        QString error;
        ASSERT_TRUE(f->SaveToFile(name, error)) << error.toStdString();   // Params is made
        const QByteArray text = readAll(name);
        // A line holds its number, Time, the break point as V00, then the curve values, with the
        // unused curves left empty. Time is the break point taken as days from 1899-12-30, so -20
        // gives 1899-12-10.
        EXPECT_TRUE(text.startsWith("\t1\t1899-12-10\t-20\t1.5\t4\t\t\t"));
        // 0.123456 of a day is 10666.6 seconds, written as 02:57:47. Time therefore loses
        // precision, and the exact break point must come from V00.
        EXPECT_TRUE(text.contains("\t2\t1899-12-30 02:57:47\t0.123456\t2\t5\t"));
        EXPECT_EQ(text.count("\r\n"), 3);
        // As many line feeds as CR LF pairs: no line ends with a bare LF.
        EXPECT_EQ(text.count('\n'), 3);

        // Read back (with LF only): V00 from its own field, not from Time.
        QByteArray lf = text;
        lf.replace("\r\n", "\n");
        writeFile(pf.path("lf.params"), lf);
        // The second form starts from different numbers, so equal tables afterwards can only come
        // from the file.
        auto g = opened(settings(1, 2, 3, {0, 1, 2, 0, 0, 0, 0, 0, 0}));
        ASSERT_TRUE(g->LoadFromFile(pf.path("lf.params"), error)) << error.toStdString();
        EXPECT_EQ(xs(*g), (QList<double>{-20, 0.123456, 15}));
        EXPECT_EQ(ParGrafValues(g->Table()), ParGrafValues(f->Table()));

        // The daily programme: midnight as the date alone, hours of one digit read.
        auto d = opened(settings(0, 1, 2, {0, 720, 7, 8}));
        ASSERT_TRUE(d->SaveToFile(pf.path("day.params"), error));
        // Daily files are numbered from 0, numeric ones from 1, and include the end of the day as
        // a last line: N + 1 lines for N break points, the last dated 1899-12-31 with row 0's
        // value.
        EXPECT_EQ(readAll(pf.path("day.params")),
                  "\t0\t1899-12-30\t0\t7\t\t\t\t\t\t\t\t\t\t\t\t\r\n"
                  "\t1\t1899-12-30 12:00:00\t0.5\t8\t\t\t\t\t\t\t\t\t\t\t\t\r\n"
                  "\t2\t1899-12-31\t1\t7\t\t\t\t\t\t\t\t\t\t\t\t\r\n");
        // V00 is empty here, so the break points come from Time: 6:00 becomes 360 minutes. The
        // last line says 3, but the end row takes row 0's value, 1.
        writeFile(pf.path("short.params"), "\t0\t1899-12-30\t\t1\t\t\t\t\t\t\t\t\t\t\t\t\n"
                                           "\t1\t1899-12-30 6:00\t\t2\t\t\t\t\t\t\t\t\t\t\t\t\n"
                                           "\t2\t1899-12-31\t\t3\t\t\t\t\t\t\t\t\t\t\t\t\n");
        ASSERT_TRUE(d->LoadFromFile(pf.path("short.params"), error)) << error.toStdString();
        EXPECT_EQ(ParGrafValues(d->Table()), (QList<double>{0, 360, 1, 2}));
        EXPECT_EQ(d->RowValue(2, 0), 1);   // row N mirrors row 0
    }
    // The default locale is global to the process, so it is set to a known one for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

TEST(ParGraf, BadFilesLeaveTheTableAsItWas)
{
    ProgramFolder pf;
    // Three break points over [0, 30], two curves within [-10, 100].
    auto line = [](int index, const char *x, const char *a, const char *b) {
        // Time stays empty and the break point goes into V00, with two curve values after it and
        // the other curves blank.
        return QByteArray("\t") + QByteArray::number(index) + "\t\t" + x + "\t" + a + "\t" + b +
               "\t\t\t\t\t\t\t\t\t\t\t\r\n";
    };
    const QByteArray good = line(1, "0", "1", "2") + line(2, "10", "3", "4") + line(3, "20", "5", "6");
    struct Case {
        const char *what;
        QByteArray text;
        QString reason;   // a part of the message
    };
    // Each text departs from a good file in one respect, and the reason must name the place or the
    // count at fault. Loading is stricter than opening: break points that are out of order or
    // outside the axis are refused here, not spread evenly.
    const Case cases[] = {
        {"a line without its fields", line(1, "0", "1", "2") + "\t2\t\t10\t3\r\n" + line(3, "20", "5", "6"),
         ParGrafText::SavedFileError},
        {"no number", line(1, "0", "1", "2") + line(2, "10", "x3", "4") + line(3, "20", "5", "6"), "2. sor, V01"},
        {"a comma", line(1, "0", "1", "2") + line(2, "10", "3,5", "4") + line(3, "20", "5", "6"), "2. sor, V01"},
        {"no date", QByteArray("\t1\t2024-13-01\t0\t1\t2\t\t\t\t\t\t\t\t\t\t\t\r\n") + line(2, "10", "3", "4") +
                        line(3, "20", "5", "6"),
         "1. sor, Time"},
        {"truncated", line(1, "0", "1", "2") + line(2, "10", "3", "4"), "2 sort tartalmaz"},
        {"too long", good + line(4, "25", "1", "1"), "4 sort tartalmaz"},
        {"numbering", line(1, "0", "1", "2") + line(3, "10", "3", "4") + line(2, "20", "5", "6"), "2. sor: hibás sorszám"},
        {"above the range", line(1, "0", "1", "2") + line(2, "10", "150", "4") + line(3, "20", "5", "6"), "V01"},
        {"a used value missing", line(1, "0", "1", "2") + line(2, "10", "3", "") + line(3, "20", "5", "6"), "V02"},
        {"not ascending", line(1, "5", "1", "2") + line(2, "3", "3", "4") + line(3, "7", "5", "6"), "töréspontok"},
        {"outside the axis", line(1, "0", "1", "2") + line(2, "10", "3", "4") + line(3, "40", "5", "6"), "töréspontok"},
        {"empty", "", "Üres"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The starting curves are all 7 and all 8, values found in none of the files' curves at
        // the same places, so a partly applied file would show in the comparison below.
        TParGrafSettings s = settings(1, 2, 3, {1, 2, 3, 7, 7, 7, 8, 8, 8});
        s.XMin = 0;
        s.XMax = 30;
        auto f = opened(s);
        const QList<double> before = ParGrafValues(f->Table());
        writeFile(pf.path("bad.params"), c.text);
        // Anything reported while opening is dropped, so the lists compared below hold just what
        // the load reported: one message, the same in the log, the prompt and the returned error.
        pf.errors.clear();
        pf.prompt.messages.clear();
        QString error;
        EXPECT_FALSE(f->LoadFromFile(pf.path("bad.params"), error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_TRUE(error.contains(pf.path("bad.params")));
        EXPECT_EQ(pf.errors, QStringList{error});
        EXPECT_EQ(pf.prompt.messages, QStringList{error});
        EXPECT_EQ(ParGrafValues(f->Table()), before);
        EXPECT_EQ(f->RowCount(), 3);
    }
    // The same rows load.
    TParGrafSettings s = settings(1, 2, 3, {1, 2, 3, 7, 7, 7, 8, 8, 8});
    auto f = opened(s);
    writeFile(pf.path("good.params"), good);
    QString error;
    EXPECT_TRUE(f->LoadFromFile(pf.path("good.params"), error));
    // The file runs row by row, the values curve by curve: rows 1 2, 3 4 and 5 6 become 1, 3, 5
    // and 2, 4, 6 after the break points.
    EXPECT_EQ(ParGrafValues(f->Table()), (QList<double>{0, 10, 20, 1, 3, 5, 2, 4, 6}));
    QString reason;
    EXPECT_FALSE(f->LoadFromFile(pf.path("missing.params"), reason));
    EXPECT_TRUE(reason.startsWith(ParGrafText::LoadError + pf.path("missing.params") + "\r"));
}

TEST(ParGraf, SavingWhereNoFileCanBeMadeKeepsTheOldFile)
{
    ProgramFolder pf;
    auto f = opened(settings(1, 1, 2, {0, 1, 2, 3}));
    QString error;
    // A folder that is a file (fails for root too).
    writeFile(pf.path("blocked"), "x");
    // The Params folder case earlier shows that a missing folder is made; here that can't work,
    // because a plain file already has the folder's name.
    EXPECT_FALSE(f->SaveToFile(pf.path("blocked/a.params"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(pf.path("blocked")), "x");
    // A read-only folder (root may write there anyway).
    if (geteuid() != 0) {
        QDir().mkpath(pf.path("ro"));
        writeFile(pf.path("ro/old.params"), "old");
        // The old file itself stays writable and only changes to the folder's entries are barred.
        // A refusal is expected because saving needs to make a new file there rather than write
        // over the old one.
        chmod(pf.path("ro").toLocal8Bit().constData(), 0555);
        error.clear();
        EXPECT_FALSE(f->SaveToFile(pf.path("ro/old.params"), error));
        EXPECT_FALSE(error.isEmpty());
        // Write permission comes back so that the folder's contents can be removed again with the
        // temporary folder.
        chmod(pf.path("ro").toLocal8Bit().constData(), 0755);
        EXPECT_EQ(readAll(pf.path("ro/old.params")), "old");
    }
}

// --- the window ----------------------------------------------------------------

namespace {
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Qt reports the button that caused an event apart from those held down: a move has no causing
    // button, and after the release of the last button none is held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    // The event is delivered before the call returns, so a test can check its effect on the next
    // line.
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(ParGrafView, PagesButtonsEditorsAndDrags)
{
    ProgramFolder pf;
    TParGrafSettings s = settings(0, 2, 4, {0, 360, 720, 1080, 10, 20, 30, 40, 1, 2, 3, 4});
    s.YIncrement = 2.5;
    s.Fixed = {2};
    // One caption for two curves: the second button and table column must fall back to
    // "Grafikon2".
    s.Captions = {"Előremenő"};
    auto form = std::make_unique<TParGrafForm>(s);
    form->Open();
    QList<TParGrafTable> handed;
    bool accept = false;
    // The view takes over the form, and hands a saved table to this callback, whose answer decides
    // whether the window may close. Both locals are captured by reference, so the test can change
    // the answer later.
    auto *v = new TParGrafFormView(std::move(form), [&](const TParGrafTable &t, QPoint) {
        handed << t;
        return accept;
    });
    // The window deletes itself after closing; the guarded pointer turns null then, where the bare
    // one would dangle.
    QPointer<TParGrafFormView> alive(v);
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
    EXPECT_EQ(v->windowTitle(), "Ház paraméterek");
    ASSERT_EQ(v->Pages->count(), 2);
    EXPECT_EQ(v->Pages->tabText(1), "Táblázat");
    EXPECT_EQ(v->Pages->widget(0), v->GrafPage);
    ASSERT_EQ(v->SpeedButtons.size(), 2);
    EXPECT_EQ(v->SpeedButtons[0]->text(), "Előremenő");
    EXPECT_EQ(v->SpeedButtons[1]->text(), "Grafikon2");
    EXPECT_EQ(v->FixedLines.size(), 1);
    EXPECT_NE(v->NowTimeSeries, nullptr);

    // A break point dragged with the mouse below the plot.
    QWidget *port = v->Chart->viewport();
    mouse(port, QEvent::MouseButtonPress, v->BelowPos(0.5), Qt::LeftButton);
    EXPECT_EQ(v->Form()->Grabbed(), TParGrafForm::TGrab::BreakPoint);
    mouse(port, QEvent::MouseMove, v->BelowPos(0.5 + 62 * Minute), Qt::LeftButton);
    EXPECT_TRUE(v->MoveLabel->isVisible());
    mouse(port, QEvent::MouseButtonRelease, v->BelowPos(0.5 + 62 * Minute), Qt::NoButton);
    EXPECT_EQ(v->Form()->Grabbed(), TParGrafForm::TGrab::None);
    // The target is 13:02, which snaps to 13:00. One step of tolerance is allowed because the
    // position goes through whole pixels and may land on a neighbouring step.
    EXPECT_NEAR(v->Form()->RowX(2), 0.5 + 60 * Minute, 5 * Minute + 1e-9);
    EXPECT_EQ(v->Series[0]->DrawnAt(2).x(), v->Form()->RowX(2));

    // The table: Time and the two curves; the editors stay within [YMin, YMax] by YIncrement.
    v->Pages->setCurrentWidget(v->TablePage);
    QStringList shown;
    for (int c = 0; c < v->Grid->model()->columnCount(); ++c)
        shown << v->Grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(shown, (QStringList{"Index", "Time", "Előremenő", "Grafikon2"}));
    // Index and Time come first, so column 2 is curve 0; row 1 is the break point at 6:00.
    const QModelIndex cell = v->Grid->model()->index(1, 2);
    v->Grid->setCurrentIndex(cell);
    v->Grid->edit(cell);
    // The spin box exists only while a cell is being edited, so it is looked up after the edit has
    // begun.
    auto *spin = v->Grid->findChild<QDoubleSpinBox *>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), -10);
    EXPECT_EQ(spin->maximum(), 100);
    EXPECT_EQ(spin->singleStep(), 2.5);
    // 55.5 is no multiple of 2.5: the increment sets the size of the arrow steps, while a typed
    // value is kept as it is.
    spin->setValue(55.5);
    QTest::keyClick(spin, Qt::Key_Return);   // the view commits on its next turn
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->Form()->RowValue(1, 0) == 55.5; }, 2000));

    // "Címke mindre" labels every curve.
    v->Pages->setCurrentWidget(v->GrafPage);
    QTest::mouseClick(v->LabelAllBtn, Qt::LeftButton);
    EXPECT_TRUE(v->Series[0]->PointLabelsVisible() && v->Series[1]->PointLabelsVisible());
    QTest::mouseClick(v->NoLabelBtn, Qt::LeftButton);
    EXPECT_FALSE(v->Series[0]->PointLabelsVisible() || v->Series[1]->PointLabelsVisible());
    // Choosing a curve also brings back its labels, which the button before had switched off.
    QTest::mouseClick(v->SpeedButtons[1], Qt::LeftButton);
    EXPECT_EQ(v->Form()->SelectedSerie, 1);
    EXPECT_TRUE(v->Series[1]->PointLabelsVisible());

    // "Mentés a PLC-be": refused keeps the window, accepted closes it and
    // the placement goes to the ini file.
    QTest::mouseClick(v->SaveBtn, Qt::LeftButton);
    ASSERT_EQ(handed.size(), 1);
    // The table handed over carries the value typed in the grid, so both pages work on the same
    // data.
    EXPECT_EQ(handed[0].Rows[1].V[0], 55.5);
    EXPECT_TRUE(v->isVisible());
    accept = true;
    QTest::mouseClick(v->SaveBtn2, Qt::LeftButton);
    EXPECT_EQ(handed.size(), 2);
    // No event loop is running here, so the deferred deletion has to be delivered by hand before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(ReadFormPlacement("TParGrafForm").isValid());
}

TEST(ParGrafView, OtherChartsShowEnlarged)
{
    ProgramFolder pf;
    TParGrafSettings s;
    s.Kind = 2;
    // For this kind the form gets finished series, each a name with its own points, instead of
    // curves over shared break points. The two may differ in length.
    s.ViewSeries = {{"A", {{0.1, 1}, {0.2, 2}}}, {"B", {{0.1, 3}}}};
    auto form = std::make_unique<TParGrafForm>(s);
    form->Open();
    // The save callback is left empty: this window is closed by its close button and hands no
    // table over.
    auto *v = new TParGrafFormView(std::move(form), {});
    QPointer<TParGrafFormView> alive(v);
    v->show();
    // A single page, holding the zoomable chart: neither the editing plot nor the table is offered
    // for this kind.
    ASSERT_EQ(v->Pages->count(), 1);
    EXPECT_EQ(v->Pages->widget(0), v->GrafPage2);
    EXPECT_EQ(v->VChart->graphCount(), 2);
    EXPECT_TRUE(v->VChart->ZoomEnabled);
    QTest::mouseClick(v->CloseBtn, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first. With it the windows open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
