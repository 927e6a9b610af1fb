// The navigation trees of the chart view: the fixed map and chart trees and
// the two drop-down boxes, filled and styled from the tree set-up.
#include "charts/ui/GrafikonView.h"
#include "controls/DkTreeBox.h"
#include "controls/FontDesc.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tv {

namespace {

// A null parent makes top-level items; the recursion then hangs the children under the item just
// made, in the order of the list.
void AddNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<TTreeNode> &nodes)
{
    for (const TTreeNode &n : nodes) {
        auto *it = parent ? new QTreeWidgetItem(parent, {n.Text}) : new QTreeWidgetItem(tree, {n.Text});
        AddNodes(it, tree, n.Children);
    }
}

void Fill(QTreeWidget *tree, const QList<TTreeNode> &roots)
{
    tree->clear();
    AddNodes(nullptr, tree, roots);
    tree->expandAll();
}

// A node comes before its children, so in trees filled from the same roots the same index means
// the same node. FollowInTrees relies on this.
void Preorder(QTreeWidgetItem *it, QList<QTreeWidgetItem *> &out)
{
    out.append(it);
    for (int i = 0; i < it->childCount(); ++i)
        Preorder(it->child(i), out);
}

QList<QTreeWidgetItem *> Items(QTreeWidget *t)
{
    QList<QTreeWidgetItem *> out;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        Preorder(t->topLevelItem(i), out);
    return out;
}

void PlaceBox(TdkTreeBox *box, const TTreePlacement &pl)
{
    // The font comes first because the height is twice that font's line height. A Width of 0 or
    // less keeps the box's present width.
    ApplyFontDesc(pl.Font, box);
    box->move(pl.BoxLeft, pl.BoxTop);
    box->SetParked(pl.BoxParked);
    box->resize(pl.Width > 0 ? pl.Width : box->width(), 2 * QFontMetrics(box->font()).height());
    box->SetListHeight(pl.ListHeight);
    box->show();
    box->raise();
}

} // namespace

// GrafTree has to exist already, as its click is connected here. Without a mapsArea the map tree's
// panel and box become children of the view itself.
void TGrafikonView::buildTrees(QWidget *mapsArea)
{
    QWidget *mapsParent = mapsArea ? mapsArea : this;
    MapsTreePanel = new QWidget(mapsParent);
    MapsTreePanel->setObjectName(QStringLiteral("MapsTreePanel"));
    MapsTree = new QTreeWidget(MapsTreePanel);
    MapsTree->setObjectName(QStringLiteral("MapsTree"));
    MapsTree->setHeaderHidden(true);
    auto *panelLay = new QVBoxLayout(MapsTreePanel);
    panelLay->setContentsMargins(0, 0, 0, 0);
    panelLay->addWidget(MapsTree);
    MapsTreePanel->hide();
    // The panel takes the left of the map tab's row, as the chart tree does
    // on the chart tab; a loose child would lie over the page tabs.
    if (auto *row = mapsArea ? qobject_cast<QHBoxLayout *>(mapsArea->layout()) : nullptr)
        row->insertWidget(0, MapsTreePanel);
    dkMapsTree = new TdkTreeBox(mapsParent);
    dkMapsTree->setObjectName(QStringLiteral("dkMapsTree"));
    dkGrafTree = new TdkTreeBox(this);
    dkGrafTree->setObjectName(QStringLiteral("dkGrafTree"));
    for (TdkTreeBox *b : {dkMapsTree, dkGrafTree}) {
        // Both boxes wait out of sight until ShowTrees places them.
        b->move(-1000, -1000);
        b->SetParked(true);
    }
    // The handler is looked up when the click comes, so it may be set or replaced after this call;
    // while it is unset, clicks are ignored.
    connect(GrafTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) {
        if (OnGrafTreeClick && it)
            OnGrafTreeClick(it->text(0));
    });
    connect(MapsTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) {
        if (OnMapsTreeClick && it)
            OnMapsTreeClick(it->text(0));
    });
    dkGrafTree->OnCloseUp = [this] {
        if (OnGrafTreeCloseUp)
            OnGrafTreeCloseUp(dkGrafTree->Text());
    };
    dkMapsTree->OnCloseUp = [this] {
        if (OnMapsTreeCloseUp)
            OnMapsTreeCloseUp(dkMapsTree->Text());
    };
}

void TGrafikonView::ShowTrees(const TTreeSetup &s)
{
    MapsTreePanel->setVisible(s.Maps.PanelVisible);
    GrafTree->setVisible(s.Grafs.PanelVisible);
    ApplyFontDesc(s.Maps.Font, MapsTree);
    ApplyFontDesc(s.Maps.Font, MapsTreePanel);
    ApplyFontDesc(s.Grafs.Font, GrafTree);
    PlaceBox(dkMapsTree, s.Maps);
    PlaceBox(dkGrafTree, s.Grafs);
    // All four trees get the same roots, which lets FollowInTrees carry an index from a fixed tree
    // to its box. Refilling drops the current item.
    for (QTreeWidget *t : {MapsTree, GrafTree, dkMapsTree->Items(), dkGrafTree->Items()})
        Fill(t, s.Roots);
    if (s.Maps.Width > 0)
        MapsTreePanel->setFixedWidth(s.Maps.Width);
    if (s.Grafs.Width > 0)
        GrafTree->setFixedWidth(s.Grafs.Width);
    if (ApplyWindowParts)
        ApplyWindowParts(s);
}

void TGrafikonView::SelectChartInTrees(const QString &name)
{
    if (GrafTree->isVisible() || dkGrafTree->isVisible())
        FollowInTrees(true, name);
}

// The current item wins if its text matches, since the same text can stand under more than one
// root; otherwise the first match from the top is taken. On false the two outputs are left as they
// were.
bool TGrafikonView::NodeRoot(QTreeWidget *tree, const QString &text, bool &isRoot, QString &rootText)
{
    QTreeWidgetItem *it = tree->currentItem();
    if (!it || it->text(0) != text) {
        it = nullptr;
        for (QTreeWidgetItem *n : Items(tree))
            if (n->text(0) == text) {
                it = n;
                break;
            }
    }
    if (!it)
        return false;
    // Has to be read before the loop below, which moves the pointer up to the root.
    isRoot = !it->parent();
    while (it->parent())
        it = it->parent();
    rootText = it->text(0);
    return true;
}

void TGrafikonView::FollowInTrees(bool chartSide, const QString &text)
{
    QTreeWidget *fixed = chartSide ? GrafTree : MapsTree;
    TdkTreeBox *box = chartSide ? dkGrafTree : dkMapsTree;
    if (fixed->currentItem() && fixed->currentItem()->text(0) == text)
        return;
    const QString chartRoot = QStringLiteral("Grafikonok");
    const QList<QTreeWidgetItem *> nodes = Items(fixed);
    const QList<QTreeWidgetItem *> listed = Items(box->Items());
    // The "Grafikonok" root divides the list: the chart side looks after it, the map side before
    // it. With the nodes Maps, A, Grafikonok, A, the chart side picks index 3 and the map side
    // index 1.
    bool afterChartRoot = false;
    for (int i = 0; i < nodes.size(); ++i) {
        const bool chartRootNode = !nodes[i]->parent() && nodes[i]->text(0) == chartRoot;
        if (chartRootNode && !chartSide)
            return;
        afterChartRoot = afterChartRoot || chartRootNode;
        if ((chartSide && !afterChartRoot) || chartRootNode || nodes[i]->text(0) != text)
            continue;
        // Keeps the tree's signals silent while the program, not the user, moves the selection.
        const QSignalBlocker block(fixed);
        fixed->setCurrentItem(nodes[i]);
        box->Items()->clearSelection();
        // Taken by index and not by text, so the box shows the same occurrence as the fixed tree.
        if (i < listed.size())
            box->SelectNode(listed[i]);
        return;
    }
}

int TGrafikonView::TextWidth(const TFontDesc &desc, const QString &text)
{
    QFont f = font();
    ApplyFontDesc(desc, f);
    return QFontMetrics(f).horizontalAdvance(text);
}

int TGrafikonView::TextHeight(const TFontDesc &desc, const QString &text)
{
    QFont f = font();
    ApplyFontDesc(desc, f);
    // The height of this text's own bounding box, which can differ from the font's line height.
    return QFontMetrics(f).boundingRect(text).height();
}

int TGrafikonView::Indent() { return GrafTree->indentation(); }

int TGrafikonView::ScreenHeight()
{
    // Falls back to the primary screen, and to a height of 1080 if there is no screen.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 1080;
}

int TGrafikonView::GrafTreeScreenTop() { return GrafTree->mapToGlobal(QPoint(0, 0)).y(); }

} // namespace tv
