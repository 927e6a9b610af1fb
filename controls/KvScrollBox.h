#pragma once
// TKvScrollBox: the container of every map page and pop-up map. Its controls
// are children of the viewport and move when it scrolls, so page positions
// minus the scroll positions are the controls' positions; the scroll range
// follows the controls' extent. Scroll bar use reports OnHScroll/OnVScroll
// per step and the End events when the bar is let go; the wheel reports none.

#include "common/DelphiFmt.h"
#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <functional>

namespace tv {

class TKvScrollBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TKvScrollBox(QWidget *parent = nullptr);

    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor c);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool on);
    // The single flat frame (border style single) or none.
    void SetBorderSingle(bool on);

    int HorzScrollPosition() const;
    int VertScrollPosition() const;
    // Scrolls to a position (page coordinates of the top-left corner).
    void ScrollTo(int x, int y);
    // Recomputes the scroll range from the controls' extent now.
    void UpdateRange();
    // The control of that name placed directly on the page, or nullptr.
    QWidget *FindComponent(const QString &name) const;
    // The controls placed directly on the page, in creation order.
    QList<QWidget *> Controls() const;
    // How often the frame was drawn (a repeated colour draws nothing).
    int BorderPaints() const { return borderPaints_; }

    std::function<void(QObject *)> OnHScroll, OnVScroll, OnHScrollEnd, OnVScrollEnd;

protected:
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool event(QEvent *e) override;

private:
    void scheduleRange();
    void barAction(bool horizontal);

    TColor FBorderColor = 0xC0C0C0;
    TColor color_ = 0xFFFFFF;
    bool autoScroll_ = true;
    bool inWheel_ = false;
    bool rangePending_ = false;
    int borderPaints_ = 0;
    mutable QHash<QString, QPointer<QWidget>> names_;
    mutable bool namesValid_ = false;
};

} // namespace tv
