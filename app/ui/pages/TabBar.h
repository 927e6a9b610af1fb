#pragma once
// Tab bars of the main window: a change asked before it happens (the page
// control's OnPageChanging); captions turned as the map panes turn theirs.

#include "app/core/pages/PageBindings.h"
#include "maps/Panes.h"
#include <functional>

namespace tv {

class TTabBar : public TMapTabBar {
public:
    explicit TTabBar(QWidget *parent = nullptr) : TMapTabBar(parent) {}
    // Asked before the user's click or key moves to another tab; false keeps the tab.
    std::function<bool(int index)> Changing;
    // Moves to index when Changing allows it; true when the tab is current then.
    bool ChangeTo(int index);
    // The next shown and enabled tab from the current one (step +1 / -1); -1 when none.
    int Neighbour(int step) const;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
};

class TPageControl : public TMapPageControl {
public:
    explicit TPageControl(QWidget *parent = nullptr) : TMapPageControl(parent, new TTabBar), bar_(static_cast<TTabBar *>(Bar())) {}
    TTabBar *Changer() const { return bar_; }
    // Shows that page after asking; false when refused.
    bool ChangePage(QWidget *page) { return bar_->ChangeTo(indexOf(page)); }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TTabBar *bar_;
};

// Places the tabs of a page control or of a tab bar standing in a box layout.
void ApplyTabPlacement(QTabWidget *tabs, const TTabPlacement &p);
void ApplyTabPlacement(QTabBar *bar, const TTabPlacement &p);

} // namespace tv
