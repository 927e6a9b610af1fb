/*
 * Edits a polygon as a list of handle corners in zoomed pixels. LoadPolygon reads the vertices
 * from the shape dialog's row, and PlacePoints rebuilds the figures from Points; Handles and
 * Points must share the same indexes throughout. Adding, deleting and generating vertices change
 * Points and rebuild, while dragging moves one handle in place. The mouse is handled in
 * eventFilter on Box, since the figures let its events through. Nothing reaches the row until
 * Rendben converts the points back and writes them.
 */
#include "designer/PolygonFormView.h"

#include "app/core/MainForm.h"
#include "controls/BlinkShape.h"
#include "controls/KvScrollBox.h"
#include "designer/ShapeFormView.h"
#include "designer/runtime/ShapeForm.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv {

namespace {
QToolButton *toolButton(QToolBar *bar, const QString &name, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    bar->addWidget(b);
    return b;
}
} // namespace

TPolygonFormView::TPolygonFormView(TShapeFormView *shapeForm, QWidget *mapTab)
    : QWidget(mapTab), ShapeForm(shapeForm)
{
    setObjectName(QStringLiteral("TPolygonForm"));
    setWindowTitle(QStringLiteral("Polygon"));
    setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QToolBar(this);
    OkBtn = toolButton(bar, QStringLiteral("PolyOkBtn"), QStringLiteral("Rendben"));
    CancelBtn = toolButton(bar, QStringLiteral("PolyCancelBtn"), QStringLiteral("Mégse"));
    NewBtn = toolButton(bar, QStringLiteral("PolyNewBtn"), QStringLiteral("Új pont"));
    auto *menu = new QMenu(NewBtn);
    const QStringList names = TPolygonForm::RegularNames();
    for (int i = 0; i < names.size(); ++i)
        menu->addAction(names[i], this, [this, i] { Regular(i + 2); })->setObjectName(names[i]);
    NewBtn->setMenu(menu);
    // A click on the button itself adds a point; its arrow opens the menu of regular polygons.
    NewBtn->setPopupMode(QToolButton::MenuButtonPopup);
    DeleteBtn = toolButton(bar, QStringLiteral("PolyDeleteBtn"), QStringLiteral("Törlés"));
    TransparentBtn = toolButton(bar, QStringLiteral("PolyTransparentBtn"), QStringLiteral("Átlátszó"));
    TransparentBtn->setCheckable(true);
    lay->addWidget(bar);
    Box = new QWidget(this);
    Box->setObjectName(QStringLiteral("PolyBox"));
    Box->setAutoFillBackground(true);
    // Box is a plain widget, so its mouse events are handled by this object. Tracking delivers
    // moves without a pressed button, which keeps the coordinates in the status bar current while
    // hovering.
    Box->installEventFilter(this);
    Box->setMouseTracking(true);
    lay->addWidget(Box, 1);
    auto *status = new QStatusBar(this);
    for (QLabel *&p : Panels) {
        p = new QLabel(status);
        status->addWidget(p);
    }
    lay->addWidget(status);
    connect(OkBtn, &QToolButton::clicked, this, &TPolygonFormView::Rendben);
    connect(CancelBtn, &QToolButton::clicked, this, &TPolygonFormView::Megse);
    connect(NewBtn, &QToolButton::clicked, this, &TPolygonFormView::NewPoint);
    connect(DeleteBtn, &QToolButton::clicked, this, &TPolygonFormView::DeletePoint);
    connect(TransparentBtn, &QToolButton::toggled, this, &TPolygonFormView::SetTransparent);
    // The button starts unchecked, so toggled has not fired yet and the opaque state must be
    // applied directly.
    SetTransparent(false);
}

double TPolygonFormView::Zoom() const
{
    const double z = ShapeForm && ShapeForm->Core() ? ShapeForm->Core()->FZoom : 1.0;
    // A missing shape dialog or main form, or a zoom that is not positive, counts as 1.0.
    return z > 0 ? z : 1.0;
}

void TPolygonFormView::SetTransparent(bool on)
{
    // See-through: the box paints nothing, so the map under it shows.
    Box->setAutoFillBackground(!on);
    QPalette p = Box->palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    Box->setPalette(p);
    Box->setAttribute(Qt::WA_NoSystemBackground, on);
    Box->update();
}

void TPolygonFormView::clearFigures()
{
    qDeleteAll(Handles);
    Handles.clear();
    delete Polygon;
    Polygon = nullptr;
    // The index would otherwise refer to a deleted handle. Points is left alone, so the figures
    // can be rebuilt from it.
    Selected = -1;
}

void TPolygonFormView::LoadPolygon()
{
    if (!ShapeForm)
        return;
    // The resize below can trigger resizeEvent, which would call LoadPolygon again; the flag stops
    // that.
    loading_ = true;
    clearFigures();
    const TRowBinder &b = ShapeForm->Binder;
    Points = TPolygonForm::FitPolygon(StrToPolyPoints(b.Text(QStringLiteral("Files"))),
                                      int(b.Value(QStringLiteral("Width")).toInt()),
                                      int(b.Value(QStringLiteral("Height")).toInt()), Zoom());
    int maxX = 0, maxY = 0;
    for (const QPoint &p : Points) {
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    // What the toolbar and status bar take up around the box. With a 200 x 100 box in a 200 x 160
    // editor, extra is 0 x 60; a furthest corner at (250, 90) and a handle of 9 need 259 x 160, so
    // the editor widens to 259. It never shrinks here.
    const QSize extra = size() - Box->size();
    const QSize need(std::max(Box->width(), maxX + TPolygonForm::Handle) + extra.width(),
                     std::max(Box->height(), maxY + TPolygonForm::Handle) + extra.height());
    if (need.width() > width() || need.height() > height())
        resize(need.expandedTo(size()));
    loading_ = false;
    PlacePoints();
}

void TPolygonFormView::PlacePoints()
{
    // Also clears the selection, so after adding, deleting or generating points no vertex is
    // selected.
    clearFigures();
    Polygon = new TBlinkShape(Box);
    Polygon->setObjectName(QStringLiteral("PolyShape"));
    Polygon->SetShape(tst_Polygon);
    Polygon->SetStretch(false);
    Polygon->setGeometry(Box->rect());
    // Lets presses reach Box, where the event filter does the hit test; the handles need the same
    // attribute.
    Polygon->setAttribute(Qt::WA_TransparentForMouseEvents);
    Polygon->setProperty("tag", 0);
    Polygon->show();
    // Created after the polygon so that they lie above it, and in the order of Points.
    for (int i = 0; i < Points.size(); ++i) {
        auto *h = new TBlinkShape(Box);
        h->setObjectName(QStringLiteral("Handle%1").arg(i + 1));
        h->setProperty("tag", i + 1);
        h->setGeometry(QRect(Points[i], QSize(TPolygonForm::Handle, TPolygonForm::Handle)));
        h->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->show();
        Handles << h;
    }
    redraw();
    Modified = false;
}

void TPolygonFormView::redraw()
{
    if (!Polygon)
        return;
    QVector<QPoint> moved;
    for (const QPoint &p : Points)
        moved << p + QPoint(4, 4);
    Polygon->setGeometry(Box->rect());
    Polygon->SetPolygonPoints(moved);
    Polygon->update();
}

void TPolygonFormView::MoveHandle(int index, QPoint topLeft)
{
    if (index < 0 || index >= Handles.size())
        return;
    // The clamped corner goes to both the handle and Points, so the two cannot drift apart. The
    // handle is moved and not recreated, which keeps Selected valid during a drag.
    const QPoint p = TPolygonForm::ClampHandle(topLeft, Box->size());
    Handles[index]->move(p);
    Points[index] = p;
    Modified = true;
    redraw();
}

void TPolygonFormView::NewPoint()
{
    Points = TPolygonForm::AddPoint(Points);
    PlacePoints();
}

void TPolygonFormView::DeletePoint()
{
    // When the deletion is refused, the figures and the selection stay as they are.
    if (Selected < 0 || !TPolygonForm::DeletePoint(Points, Selected))
        return;
    PlacePoints();
}

void TPolygonFormView::Regular(int n)
{
    Points = TPolygonForm::RegularPolygon(n, Box->size(), size());
    PlacePoints();
}

void TPolygonFormView::Rendben()
{
    if (!ShapeForm)
        return;
    // Points are in screen pixels, so they are converted before the row sees them. The width and
    // height come from the same result and are written along with the vertices.
    const TPolygonForm::Result r = TPolygonForm::Unzoom(Points, Zoom());
    ShapeForm->SetGridPoints(r.Points);
    ShapeForm->Binder.Write(QStringLiteral("Width"), Variant(qint64(r.Width)));
    ShapeForm->Binder.Write(QStringLiteral("Height"), Variant(qint64(r.Height)));
    hide();
}

// Reloads the row's polygon, which discards the edits; the editor stays visible.
void TPolygonFormView::Megse() { LoadPolygon(); }

void TPolygonFormView::Place()
{
    if (!ShapeForm || !parentWidget())
        return;
    // The page shown under the map tab: its unscrolled origin in the tab.
    QPoint origin(0, 0);
    // The first visible scroll box is taken as the current page. Subtracting the scroll values
    // gives the page's own corner: a viewport at (0, 25) scrolled right by 30 gives (-30, 25).
    for (TKvScrollBox *box : parentWidget()->findChildren<TKvScrollBox *>())
        if (box->isVisible()) {
            origin = box->viewport()->mapTo(parentWidget(), QPoint(0, 0)) -
                     QPoint(box->horizontalScrollBar()->value(), box->verticalScrollBar()->value());
            break;
        }
    const TRowBinder &b = ShapeForm->Binder;
    move(TPolygonForm::EditorPos(origin, int(b.Value(QStringLiteral("Xpoz")).toInt()),
                                 int(b.Value(QStringLiteral("YPoz")).toInt()), Zoom()));
}

void TPolygonFormView::showEvent(QShowEvent *e)
{
    Place();
    // Only the first showing switches transparency on; later ones keep what the user chose.
    if (FirstStart) {
        FirstStart = false;
        TransparentBtn->setChecked(true);
    }
    // One side below its limit raises both to their minimum: 300 x 60 becomes 300 x 180, while 130
    // x 90 is left alone.
    if (size().width() < 120 || size().height() < 80)
        resize(std::max(width(), 240), std::max(height(), 180));
    LoadPolygon();
    QWidget::showEvent(e);
}

void TPolygonFormView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // While hidden there is nothing to refit, because showEvent loads the polygon anyway.
    if (isVisible() && !loading_)
        LoadPolygon();
}

bool TPolygonFormView::eventFilter(QObject *o, QEvent *e)
{
    if (o != Box)
        return QWidget::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint pos = static_cast<QMouseEvent *>(e)->position().toPoint();
        Selected = -1;
        // Searched from last to first because later handles lie on top, so the visible one wins
        // where two overlap.
        for (int i = int(Handles.size()) - 1; i >= 0; --i)
            if (Handles[i]->geometry().contains(pos)) {
                Selected = i;
                // Keeps the grabbed spot under the cursor: a handle at (50, 40) pressed at (53,
                // 46) has offset (3, 6), so moving to (63, 46) puts it at (60, 40).
                dragOffset_ = pos - Handles[i]->pos();
                dragging_ = true;
                break;
            }
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent *>(e)->position().toPoint();
        if (dragging_ && Selected >= 0)
            MoveHandle(Selected, pos - dragOffset_);
        // Without a selection the cursor is shown as the corner of a handle centred on it, so both
        // cases use the same coordinates as Points.
        const QPoint shown = Selected >= 0 ? Handles[Selected]->pos() : pos - QPoint(4, 4);
        Panels[0]->setText(QStringLiteral(" X: ") + QString::number(shown.x()));
        Panels[1]->setText(QStringLiteral(" Y: ") + QString::number(shown.y()));
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Ends the drag but keeps the selection, which DeletePoint needs.
        dragging_ = false;
        return true;
    default: return QWidget::eventFilter(o, e);
    }
}

} // namespace tv
