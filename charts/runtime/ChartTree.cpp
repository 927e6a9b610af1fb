/*
 * Builds the content and layout of the navigation trees and hands them to the view. TreeRoots
 * reads the pages and the charts from their two connections into two-level trees, and
 * CreateTreeSetup combines these with the settings row and the measured text sizes. CreateTree
 * runs both in that order, and goes on with empty trees when the reading fails.
 */
#include "charts/runtime/ChartTree.h"

#include "common/ErrorLine.h"
#include "database/Dm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace tv {

namespace {

struct TRowNode {
    int ID;
    QString Text;
    bool OnlyPopup;
};

// Binds the values to the question marks in order and turns a failed query into an exception.
// OnlyPopup is read only with withPopup set, so a table can be queried here without having that
// column.
QList<TRowNode> Rows(TConnection &c, const QString &sql, const QVariantList &values, const char *textCol,
                     bool withPopup)
{
    QSqlQuery q = c.Prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    QList<TRowNode> out;
    while (q.next())
        out.append({q.value(QStringLiteral("ID")).toInt(), q.value(QLatin1String(textCol)).toString(),
                    withPopup && q.value(QStringLiteral("OnlyPopup")).toBool()});
    return out;
}

// One query fetches the top rows, then one more for each of them fetches its sub-rows; deeper
// levels are not read. A top row skipped as pop-up-only takes its sub-rows with it, while a
// sub-row's own OnlyPopup is not looked at.
TTreeNode Root(TConnection &c, const QString &root, const QString &table, const char *textCol, const char *order,
               bool filterPopup)
{
    TTreeNode r{root, {}};
    const QString base = QStringLiteral("select * from ") + table;
    const QString ord = QStringLiteral(" order by ") + QLatin1String(order);
    for (const TRowNode &top : Rows(c, base + QStringLiteral(" where tree is null") + ord, {}, textCol, filterPopup)) {
        if (top.OnlyPopup)
            continue;
        TTreeNode n{top.Text, {}};
        for (const TRowNode &sub : Rows(c, base + QStringLiteral(" where tree=?") + ord, {top.ID}, textCol, false))
            n.Children.append({sub.Text, {}});
        r.Children.append(n);
    }
    return r;
}

// Counts the node itself too: a root with 2 pages, one of them with 3 sub-pages, gives 6.
int Count(const TTreeNode &n)
{
    int c = 1;
    for (const TTreeNode &k : n.Children)
        c += Count(k);
    return c;
}

// The root's own text is not measured. A page is charged one indent and a sub-page two.
int Widest(const TTreeNode &root, const TFontDesc &font, TTextMeasure &m)
{
    int w = 0;
    const int indent = m.Indent();
    for (const TTreeNode &n : root.Children) {
        w = std::max(w, m.TextWidth(font, n.Text) + indent);
        for (const TTreeNode &s : n.Children)
            w = std::max(w, m.TextWidth(font, s.Text) + 2 * indent);
    }
    return w;
}

} // namespace

// The order is fixed: CreateTreeSetup takes the first root for the pages and the second for the
// charts.
QList<TTreeNode> TreeRoots(TConnection &design, TConnection &data, bool designerMode)
{
    return {Root(design, QStringLiteral("Térképek"), QStringLiteral("maps"), "MapName", "mapindex", !designerMode),
            Root(data, QStringLiteral("Grafikonok"), QStringLiteral("Grafikon"), "Grafikon", "gindex", false)};
}

TTreeSetup CreateTreeSetup(TDataSet &settings, const QList<TTreeNode> &roots, TTextMeasure &m)
{
    auto i = [&settings](const char *n) { return int(settings.FieldByName(QLatin1String(n))->AsInteger()); };
    auto b = [&settings](const char *n) { return settings.FieldByName(QLatin1String(n))->AsBoolean(); };
    auto font = [&settings](const char *n) {
        TFontDesc f = DefaultWindowFont();
        StrToFont(f, settings.FieldByName(QLatin1String(n))->AsString());
        return f;
    };
    TTreeSetup s;
    s.Roots = roots;
    // Kind 1 shows the fixed panel, kind 2 places the box, and any other value shows neither and
    // leaves the box parked.
    auto place = [](TTreePlacement &p, int kind, int left, int top) {
        p.PanelVisible = kind == 1;
        p.BoxParked = kind != 2;
        p.BoxLeft = kind == 2 ? left : -1000;
        p.BoxTop = kind == 2 ? top : -1000;
        p.GridTreeColumn = kind == 1 || kind == 2;
    };
    place(s.Maps, i("Tree"), i("TreeLeft"), i("TreeTop"));
    place(s.Grafs, i("GrafTree"), i("GrafTreeLeft"), i("GrafTreeTop"));
    s.AlarmsMemoVisible = b("AlarmsBelowTree");
    s.EventsMemoVisible = b("EventsBelowTree");
    s.Maps.Font = font("TreeFont");
    // Needs the map font set on the line before, as it may be copied here.
    s.Grafs.Font = b("GrafTreeEqualMap") ? s.Maps.Font : font("GrafTreeFont");
    s.MapPagesFont = font("MapPagesFont");
    s.GrafPagesFont = font("GrafPagesFont");
    s.AlarmFont = font("AlarmFont");

    const TTreeNode empty;
    // After a failed load there are no roots; the empty node then gives a text width of 0, and the
    // widths come from the 36 added or the settings if larger.
    const TTreeNode &maps = roots.size() > 0 ? roots[0] : empty;
    const TTreeNode &grafs = roots.size() > 1 ? roots[1] : empty;
    // Both trees hold both roots, so both count every node.
    int nodes = 0;
    for (const TTreeNode &r : roots)
        nodes += Count(r);
    s.MapsTreeWidth = std::max(std::max(Widest(maps, s.Maps.Font, m), Widest(grafs, s.Grafs.Font, m)) + 36,
                               i("TreeWidth"));
    s.GrafTreeWidth = std::max(std::max(Widest(maps, s.Maps.Font, m), Widest(grafs, s.Grafs.Font, m)) + 36,
                               i("GrafTreeWidth"));
    auto height = [&](const TFontDesc &f, int atLeast) {
        // With a text height of 16 and 20 nodes this is 16 * 20 * 2.2 = 704.
        const int h = int(Round(m.TextHeight(f, QStringLiteral("qÉ")) * nodes * 2.2));
        // The screen limit is applied last, so it wins over the height from the settings; with a
        // screen of 1080 and a top of 200 no list exceeds 880.
        return std::min(std::max(h, atLeast), std::max(0, m.ScreenHeight() - m.GrafTreeScreenTop()));
    };
    s.GrafTreeHeight = height(s.Grafs.Font, i("GrafTreeHeight"));
    // The map box's list is sized as the chart tree is (it was never set).
    s.MapsTreeHeight = height(s.Maps.Font, i("TreeHeight"));
    // The box takes the width from the settings as it is, not the measured one above.
    s.Maps.Width = i("TreeWidth");
    s.Maps.ListHeight = s.MapsTreeHeight;
    s.Grafs.Width = i("GrafTreeWidth");
    s.Grafs.ListHeight = s.GrafTreeHeight;
    return s;
}

void CreateTree(TChartScreens *view, bool designerMode)
{
    if (!view || !Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || !Dm->Connection || !Dm->ConnectData)
        return;
    QList<TTreeNode> roots;
    try {
        roots = TreeRoots(*Dm->Connection, *Dm->ConnectData, designerMode);
    } catch (const std::exception &e) {
        // The assignment did not happen, so roots is still empty; the call below still applies
        // fonts and places.
        ErrorInfo(QStringLiteral("Hiba a grafikon fa létrhozásakor. ") + QString::fromUtf8(e.what()));
    }
    view->ShowTrees(CreateTreeSetup(*Dm->SettingsT, roots, *view));
}

} // namespace tv
