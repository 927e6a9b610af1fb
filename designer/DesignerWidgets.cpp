/*
 * Joins the designer's visible parts (overlay, tool bar, menu, dialogs) to the logic in Commands,
 * actions_ and core_. Input arrives at the overlay or at a button and is passed on to one of these
 * three, while the logic calls back through the view methods to show, select or repaint.
 * Selection() is the bridge between them: it turns the selected widgets into plain data with ids,
 * rectangles and parents, so the commands need no widgets. Moving or resizing only sets
 * ResizedOrMoved; the positions are stored once, on mouse up or when Ctrl or Shift is released.
 * The constructor has to build the overlay before it connects the panel, and it announces itself
 * to actions_ last.
 */
#include "designer/DesignerWidgets.h"
#include "designer/BlockPasteView.h"
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "controls/Abra.h"
#include "controls/BlinkImage.h"
#include "controls/KvScrollBox.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "designer/DesignPanel.h"
#include "designer/DuplikalForm.h"
#include "designer/NewValsFormView.h"
#include "designer/PropertyDialogs.h"
#include "designer/FindFormView.h"
#include "designer/InspectorFormView.h"
#include "designer/PathFindView.h"
#include "designer/Resizer.h"
#include "designer/actions/SavePositions.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/PictureCache.h"
#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace tv {

namespace {
// QTabWidget keeps its pages in an inner QStackedWidget, so a tab sheet is known by a stack as
// parent and a tab widget as grandparent. A null widget or a page of a stack that stands alone
// gives false.
bool isTabSheet(const QWidget *w)
{
    const QWidget *stack = w ? w->parentWidget() : nullptr;
    return stack && qobject_cast<const QStackedWidget *>(stack) && qobject_cast<QTabWidget *>(stack->parentWidget());
}

// The green square stands for the control, the dotted frame for the band. The square covers 4 to 9
// on both axes: a frame from 1 encloses it, a frame from 6 only overlaps its corner.
QIcon selectOptionIcon(bool touching)
{
    // Image 0: the band must enclose the control; image 1: touching it is enough.
    QPixmap pm(16, 16);
    // A new QPixmap has undefined content, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(touching ? QRect(6, 6, 9, 9) : QRect(1, 1, 14, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::darkGreen);
    p.drawRect(4, 4, 6, 6);
    return QIcon(pm);
}
} // namespace

// core is used without a test and must be valid. actions, mapScreens, window and errorPanel may be
// null; the parts that depend on them are then left out. As QObject parent, mapScreens deletes
// this object along with itself.
TDesignerWidgets::TDesignerWidgets(TMainForm *core, TDesignerActions *actions, TMapPages *mapScreens,
                                   QMainWindow *window, QTabWidget *pages, QWidget *terkepTab, QWidget *errorPanel)
    : QObject(mapScreens), core_(core), actions_(actions), mapScreens_(mapScreens),
      mapPages_(mapScreens ? mapScreens->MapPagesOf(1) : nullptr), pages_(pages), terkepTab_(terkepTab),
      errorPanel_(errorPanel), window_(window)
{
    // Commands exists only together with actions_, which is why later code tests Commands before
    // it uses it.
    if (actions_) {
        Commands = std::make_unique<TDesignCommands>(core_, *actions_);
        // cyResizer1 is not created yet here; the lambda reads the member when the dialog is asked
        // for, not now.
        Commands->DuplikalDialog = [this](std::function<void(bool)> done) {
            cyResizer1->DropDrag();
            OpenDuplikalForm(Dm ? Dm->Connection : nullptr, window_, [this](const QString &k) { core_->HH(k); },
                             std::move(done));
        };
        actions_->BlockPasteDialog = [this](TBlockPaste &dialog, std::function<void(int)> done) {
            OpenBlockPaste(dialog, window_, std::move(done));
        };
    }
    if (actions_) {
        actions_->PathFindDialog = [this](std::shared_ptr<TPathFind> find) {
            OpenPathFind(std::move(find), window_, [this](const QString &k) { core_->HH(k); });
        };
        actions_->Inspector().ShowWindow = [this](bool show) { showInspector(show); };
        actions_->Inspector().Destroyed = [this] { delete inspector_; };
        actions_->FreeFindForm = [this] { delete findForm_; };
    }
    // The variable table generator of "Új táblázat" and the chart dialog.
    core_->NewValsForm = [this](std::function<void(bool, int)> done) {
        OpenNewValsForm(core_, window_, std::move(done));
    };
    // connectPanel() and ApplySelectOption() below write the panel's states into this overlay, so
    // it has to exist before them.
    cyResizer1 = new TcyResizer(mapPages_);
    cyResizer1->Selectable = [this](QWidget *w) { return selectable(w); };
    // A selected tab sheet stands for its page control: the page control moves.
    cyResizer1->StandIn = [](QWidget *w) { return isTabSheet(w) ? w->parentWidget()->parentWidget() : w; };
    cyResizer1->OnControlListInsert = [this](QWidget *c) { return cyResizer1ControlListInsert(c); };
    cyResizer1->AfterMoveSelection = [this](Qt::KeyboardModifiers m) { cyResizer1AfterMoveSelection(m); };
    // A resize shares the move handler: both set the same flag and follow the same Alt and Ctrl
    // rules.
    cyResizer1->AfterResizeSelection = [this](Qt::KeyboardModifiers m) { cyResizer1AfterMoveSelection(m); };
    cyResizer1->AfterPaint = [this](QPainter &p) { cyResizer1AfterPaint(p); };
    cyResizer1->OnClick = [this](const QPoint &p) { cyResizer1Click(p); };
    cyResizer1->OnDblClick = [this](const QPoint &p) { cyResizer1DblClick(p); };
    cyResizer1->OnKeyDown = [this](QKeyEvent *e) { cyResizer1KeyDown(e); };
    cyResizer1->OnKeyUp = [this](QKeyEvent *e) { cyResizer1KeyUp(e); };
    cyResizer1->OnMouseMove = [this](const QPoint &p, Qt::KeyboardModifiers m) { cyResizer1MouseMove(p, m); };
    cyResizer1->OnMouseUp = [this](const QPoint &p, Qt::KeyboardModifiers m) { cyResizer1MouseUp(p, m); };
    // Any scroll (the wheel too) moves the working area with the page.
    cyResizer1->OnScroll = [this] {
        if (core_->TervezoModStatus)
            core_->SetMaxDim();
    };

    DesignPanel = new TDesignPanel(window);
    if (window)
        window->addToolBar(Qt::TopToolBarArea, DesignPanel);
    DesignPanel->hide();
    connectPanel();
    ApplySelectOption();

    if (errorPanel) {
        // The button lives on the error panel, which ShowDesignWidgets() hides in designer mode,
        // so the way in is offered only outside that mode.
        DesignStartBtn = new QToolButton(errorPanel);
        DesignStartBtn->setObjectName(QStringLiteral("DesignStartBtn"));
        DesignStartBtn->setText(QStringLiteral("Belépés a tervező módba"));
        DesignStartBtn->setToolTip(QStringLiteral("Belépés a tervező módba"));
        if (auto *lay = qobject_cast<QBoxLayout *>(errorPanel->layout()))
            lay->addWidget(DesignStartBtn, 0, Qt::AlignRight);
        connect(DesignStartBtn, &QToolButton::clicked, core_, [this] { core_->DesignStartBtnClick(); });
    }
    buildMenu();

    if (mapScreens) {
        TPageDesignerHooks &h = mapScreens->DesignerHooks;
        h.SelectedTags = [this] {
            QList<int> tags;
            for (QWidget *w : cyResizer1->Selection())
                tags << TagOf(w);
            return tags;
        };
        // Returns the former state, so that the caller can put it back later.
        h.SetSnap = [this](bool on) {
            const bool was = cyResizer1->SnapToGrid;
            cyResizer1->SnapToGrid = on;
            return was;
        };
        h.OverlayOff = [this] { DeactivateOverlay(); };
        // The overlay returns only in designer mode, so OverlayOn may follow OverlayOff without
        // the caller checking the mode.
        h.OverlayOn = [this] {
            if (core_->TervezoModStatus)
                ActivateOverlay();
        };
    }
    // Comes last because the view methods behind SetView() use the overlay, the panel and the menu
    // built above.
    if (actions_)
        actions_->SetView(this);
}

// Takes back callbacks that capture this from objects that may live on. actions_ may not be
// dereferenced until its address is found in core_->Designer, so that comparison stands first in
// the condition. The View() test then leaves the actions alone if another view has taken over.
TDesignerWidgets::~TDesignerWidgets()
{
    // The logic may have gone first (it leaves core->Designer then).
    if (actions_ && core_->Designer == static_cast<TDesignerLink *>(actions_) && actions_->View() == this) {
        actions_->SetView(nullptr);
        actions_->PathFindDialog = nullptr;
        actions_->Inspector().ShowWindow = nullptr;
        actions_->Inspector().Destroyed = nullptr;
        actions_->FreeFindForm = nullptr;
    }
    delete inspector_;
    delete findForm_;
    if (mapScreens_)
        mapScreens_->DesignerHooks = TPageDesignerHooks();
    core_->NewValsForm = nullptr;
}

// Hiding keeps the window object for the next time. Showing creates it on first use and reloads it
// before it becomes visible, so it does not come up with its former content.
void TDesignerWidgets::showInspector(bool show)
{
    if (!actions_)
        return;
    if (!show) {
        if (inspector_)
            inspector_->hide();
        return;
    }
    if (!inspector_) {
        inspector_ = new TInspectorFormView(core_, actions_->Inspector(), window_);
        inspector_->Help = [this](const QString &k) { core_->HH(k); };
        // Closing the window by hand also releases the toggle, whose handler then tells core_;
        // button and window stay in step.
        inspector_->OnClosed = [this] { DesignPanel->InspectorOnBtn->setChecked(false); };
    }
    inspector_->Reload();
    inspector_->show();
}

TInspectorFormView *TDesignerWidgets::InspectorWindow() const { return inspector_; }
TFindFormView *TDesignerWidgets::FindWindow() const { return findForm_; }

// The search window is made on first use and then kept. raise() matters when it is already open
// behind another window.
void TDesignerWidgets::InfoWhereBtnClick()
{
    if (!core_->TervezoModStatus)
        return;
    if (!findForm_)
        findForm_ = new TFindFormView(core_, this, mapScreens_, window_);
    findForm_->show();
    findForm_->raise();
}

// Gives null for an unknown name, and for every name when buildMenu() returned early, so callers
// test the result.
QAction *TDesignerWidgets::MenuItem(const QString &name) const { return menu_.value(name); }

// Does nothing without Commands, which is what opens the dialogs. Commands gets a plain pointer
// and PropertyDialogs stays the owner, so the dialogs object has to exist for as long as Commands
// may open one.
void TDesignerWidgets::InstallPropertyDialogs(std::function<bool(QLineEdit *, QLabel *)> checkEdit)
{
    if (!Commands)
        return;
    TPropertyDialogContext base;
    base.Core = core_;
    base.Parent = window_;
    base.MapTab = terkepTab_;
    base.CheckEdit = std::move(checkEdit);
    PropertyDialogs = std::make_unique<TPropertyDialogs>(std::move(base));
    Commands->SetPropertyOpener(PropertyDialogs.get());
}

// Adds the designer's entries to the menu the map pages already have. Entries start disabled.
// Those marked designItem also start hidden and go into designItems_, which ShowDesignWidgets()
// shows and enables as a group; the others it handles by name.
void TDesignerWidgets::buildMenu()
{
    QMenu *menu = mapScreens_ ? mapScreens_->TerkepMenu() : nullptr;
    if (!menu || !mapPages_)
        return;
    auto item = [&](QMenu *m, const char *name, const char *caption, const QKeySequence &key, bool designItem,
                    const std::function<void()> &click) {
        QAction *a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // Only while the map pages have the focus: elsewhere the keys reach text fields.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // A shortcut with widget context works only for widgets the action belongs to, so
            // being in the menu is not enough.
            mapPages_->addAction(a);
        }
        // A disabled action ignores its shortcut as well, so Ctrl+X and the like do nothing here
        // until the designer mode enables them.
        a->setEnabled(false);
        if (designItem) {
            a->setVisible(false);
            designItems_ << a;
        }
        if (click)
            connect(a, &QAction::triggered, this, click);
        menu_.insert(a->objectName(), a);
        return a;
    };
    // Separators join designItems_ so that they come and go with the entries they divide.
    auto separator = [&](const char *name) {
        QAction *s = menu->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        s->setVisible(false);
        designItems_ << s;
    };
    menu->addSeparator();
    QAction *mode = item(menu, "TervezoMod", "Térkép tervező mód", {}, false, [this] { core_->TervezoModClick(); });
    mode->setCheckable(true);
    // Enabled at once, unlike the other entries, because it has to be usable before the designer
    // mode is on.
    mode->setEnabled(true);
    separator("N2");
    // Cut, copy and delete click the panel's button instead of calling the action, so menu,
    // shortcut and button share one path. click() on a disabled button does nothing, so disabling
    // the button blocks the menu entry too.
    item(menu, "KivagMenu", "Kivág", QKeySequence(Qt::CTRL | Qt::Key_X), true,
         [this] { DesignPanel->Button(QStringLiteral("toolCutBtn"))->click(); });
    item(menu, "MasolMenu", "Másol", QKeySequence(Qt::CTRL | Qt::Key_C), true,
         [this] { DesignPanel->Button(QStringLiteral("toolCopyBtn"))->click(); });
    // A second copy entry, there to give the same command another shortcut. It is no design item:
    // it stays visible and only its enabled state changes.
    item(menu, "MasolMenu2", "Másol 2", QKeySequence(Qt::CTRL | Qt::Key_Insert), false,
         [this] { DesignPanel->Button(QStringLiteral("toolCopyBtn"))->click(); });
    QMenu *paste = menu->addMenu(QStringLiteral("Beilleszt"));
    paste->setObjectName(QStringLiteral("BeillesztMenu"));
    // A submenu is shown and enabled through its menuAction(), so this action is what designItems_
    // and menu_ hold under the submenu's name.
    QAction *pasteItem = paste->menuAction();
    pasteItem->setObjectName(QStringLiteral("BeillesztMenu"));
    pasteItem->setVisible(false);
    pasteItem->setEnabled(false);
    designItems_ << pasteItem;
    menu_.insert(pasteItem->objectName(), pasteItem);
    // The align number is all that tells the entries apart in PasteItemClick(): Mell1 passes 1,
    // x10y101 passes 0 and Mintazelbb1 passes -1.
    struct PasteEntry { const char *name, *caption; QKeySequence key; int align; };
    const PasteEntry pastes[] = {
        {"Mell1", "Tőle jobbra", QKeySequence(Qt::CTRL | Qt::Key_J), 1},
        {"lebalra1", "Tőle balra", QKeySequence(Qt::CTRL | Qt::Key_B), 2},
        {"Al1", "Alá", QKeySequence(Qt::CTRL | Qt::Key_A), 3},
        {"Fl1", "Fölé", QKeySequence(Qt::CTRL | Qt::Key_F), 4},
        {"x10y101", "x+4, y+4", QKeySequence(Qt::CTRL | Qt::Key_Y), 0},
        {"Mintazelbb1", "Mint az előbb", QKeySequence(Qt::CTRL | Qt::Key_V), -1},
        {"Nincselhzva1", "Nincs elhúzva", QKeySequence(Qt::SHIFT | Qt::Key_Insert), 5},
    };
    for (const PasteEntry &e : pastes) {
        // Copied out of the entry so that the lambda does not refer to the local array, which ends
        // with this function.
        const int align = e.align;
        QAction *a = item(paste, e.name, e.caption, e.key, false, [this, align] {
            if (actions_)
                actions_->PasteItemClick(align);
        });
        // The paste items follow their submenu.
        designItems_.removeAll(a);
    }
    item(menu, "TorolMenu", "Töröl", QKeySequence(Qt::CTRL | Qt::Key_Delete), true,
         [this] { DesignPanel->Button(QStringLiteral("toolDeleteBtn"))->click(); });
    item(menu, "DuplikacioMenu", "Duplikál", QKeySequence(Qt::CTRL | Qt::Key_D), true, [this] {
        if (Commands)
            Commands->DuplikacioMenuClick(Selection(), [this](const TDesignTouched &touched) {
                // The page is rebuilt with the copies; the overlay comes back in front.
                if (!touched.Added.isEmpty())
                    core_->ReDrawBtnClick();
                cyResizer1->raise();
            });
    });
    separator("N3");
    item(menu, "BlockSaveMenu", "Térkép blokk mentése", QKeySequence(Qt::CTRL | Qt::Key_S), true,
         [this] { core_->BlockSaveMenuClick(); });
    item(menu, "BlockLoadMenu", "Térkép blokk betöltése", QKeySequence(Qt::CTRL | Qt::Key_L), true,
         [this] { core_->BlockLoadMenuClick(); });
    separator("N4");
    item(menu, "UndoMenu", "Visszavon", QKeySequence(Qt::CTRL | Qt::Key_Z), true, [this] { core_->UndoBtnClick(); });
    item(menu, "RedoMenu", "Újra csinál", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true,
         [this] { core_->RedoBtnClick(); });
    // Like MasolMenu2, these two stay out of designItems_ and are only enabled and disabled by
    // ShowDesignWidgets().
    item(menu, "UndoMenu2", "Visszavon", {}, false, [this] { core_->UndoBtnClick(); });
    item(menu, "RedoMenu2", "Újra csinál", {}, false, [this] { core_->RedoBtnClick(); });
}

// Sends the buttons to the layer that does the work: toggles mostly change the overlay, clicks go
// to core_, the edit buttons to actions_, and tools, alignment and stacking order to Commands. The
// last two layers are connected only if they exist.
void TDesignerWidgets::connectPanel()
{
    TDesignPanel *p = DesignPanel;
    connect(p->GridVisibleBtn, &QToolButton::toggled, this, [this](bool on) {
        cyResizer1->GridVisible = on;
        cyResizer1->update();
    });
    connect(p->SnapToGridBtn, &QToolButton::toggled, this, [this](bool on) { cyResizer1->SnapToGrid = on; });
    connect(p->SelectOption, &QToolButton::toggled, this, [this] { ApplySelectOption(); });
    connect(p->InfoViewBtn, &QToolButton::toggled, this, [this] { cyResizer1->update(); });
    connect(p->InfoViewBtn2, &QToolButton::toggled, this, [this] { cyResizer1->update(); });
    connect(p->UndoBtn, &QToolButton::clicked, this, [this] { core_->UndoBtnClick(); });
    connect(p->RedoBtn, &QToolButton::clicked, this, [this] { core_->RedoBtnClick(); });
    connect(p->ReDrawBtn, &QToolButton::clicked, this, [this] { core_->ReDrawBtnClick(); });
    connect(p->VarFormBtn, &QToolButton::clicked, this, [this] { core_->VarFormBtnClick(); });
    connect(p->DesignStopBtn, &QToolButton::clicked, this, [this] { core_->DesignStopBtnClick(); });
    connect(p->InfoWhereBtn, &QToolButton::clicked, this, [this] { InfoWhereBtnClick(); });
    connect(p->InspectorOnBtn, &QToolButton::toggled, this, [this] {
        core_->InspectorOnBtnClick();
        // Shown: it takes the selection's rows now.
        if (Commands && DesignPanel->InspectorOnBtn->isChecked())
            Commands->SyncSelectionRows(Selection(), true);
    });
    if (actions_) {
        connect(p->Button(QStringLiteral("toolCutBtn")), &QToolButton::clicked, this, [this] { actions_->toolCutBtnClick(); });
        connect(p->Button(QStringLiteral("toolCopyBtn")), &QToolButton::clicked, this, [this] { actions_->toolCopyBtnClick(); });
        connect(p->Button(QStringLiteral("toolPasteBtn")), &QToolButton::clicked, this, [this] { actions_->toolPasteBtnClick(); });
        connect(p->Button(QStringLiteral("toolDeleteBtn")), &QToolButton::clicked, this,
                [this] { actions_->toolDeleteBtnClick(); });
    }
    // toggled reports later changes only, so the states the panel loaded from the ini file are
    // copied over once by hand.
    cyResizer1->GridVisible = p->GridVisibleBtn->isChecked();
    cyResizer1->SnapToGrid = p->SnapToGridBtn->isChecked();
    if (!Commands)
        return;
    connect(p, &TDesignPanel::toolPressed, this, [this](int tag, bool shift) { Commands->toolBtnClick(tag, shift); });
    for (const QString &name : p->AlignmentButtons())
        connect(p->Button(name), &QToolButton::clicked, this, [this, name] {
            const QList<QWidget *> moving = cyResizer1->Selection();
            QWidget *first = moving.isEmpty() ? nullptr : cyResizer1->StandIn(moving.first());
            const QSize parentSize = first && first->parentWidget() ? first->parentWidget()->size() : QSize();
            // The command works on the data from Selection() and hands the new rectangles to the
            // callback, which lets the overlay apply them to the widgets.
            Commands->AlignBtnClick(name, Selection(), parentSize,
                                    [this](const QList<QRect> &rects) { cyResizer1->SetRects(rects); });
        });
    connect(p->Button(QStringLiteral("toolSendToBackBtn")), &QToolButton::clicked, this,
            [this] { Commands->toolSendToBackBtnClick(Selection()); });
    connect(p->Button(QStringLiteral("toolBringToFrontBtn")), &QToolButton::clicked, this, [this] {
        Commands->toolBringToFrontBtnClick(Selection());
        // Restacking can put a control above the overlay, which would then no longer get its mouse
        // events, so the overlay goes back on top.
        cyResizer1->raise();
    });
}

// --- TDesignerView ------------------------------------------------------------------

TKvScrollBox *TDesignerWidgets::ActiveBox() const
{
    // Looked up on each call because the current page can change between calls; null when there
    // are no map pages.
    return mapScreens_ && mapPages_ ? mapScreens_->BoxOf(mapPages_->currentWidget()) : nullptr;
}

// Searches the active page only, but at any depth, so controls on tab sheets are found too. ID 0
// is refused because it is the tag of widgets without a row. Tab sheets are passed over since they
// carry the ID of their page control, and the page control itself is wanted.
QWidget *TDesignerWidgets::ActiveControl(int id) const
{
    TKvScrollBox *box = ActiveBox();
    if (!box || id == 0)
        return nullptr;
    for (QWidget *w : box->viewport()->findChildren<QWidget *>())
        if (TagOf(w) == id && selectable(w) && !isTabSheet(w))
            return w;
    return nullptr;
}

// Switches everything that depends on the mode. Design items are shown and enabled together; the
// entries listed by name stay visible and only change their enabled state. The error panel is
// visible exactly when the designer is not.
void TDesignerWidgets::ShowDesignWidgets(bool on)
{
    DesignPanel->setVisible(on);
    for (QAction *a : designItems_) {
        a->setVisible(on);
        a->setEnabled(on);
    }
    for (const char *name : {"MasolMenu2", "UndoMenu2", "RedoMenu2", "Mell1", "lebalra1", "Al1", "Fl1", "x10y101",
                             "Mintazelbb1", "Nincselhzva1"})
        if (QAction *a = MenuItem(QString::fromLatin1(name)))
            a->setEnabled(on);
    // setChecked() emits toggled but not triggered, so this does not call TervezoModClick() again.
    if (QAction *mode = MenuItem(QStringLiteral("TervezoMod")))
        mode->setChecked(on);
    if (errorPanel_)
        errorPanel_->setVisible(!on);
    if (!on) {
        // A drag in progress and the remembered figures under the mouse have no meaning outside
        // the designer mode.
        cyResizer1->DropDrag();
        MouseOnControl = OMouseOnControl = nullptr;
    }
}

// Returns false and leaves the overlay as it is when there is no map page or another main tab is
// in front. The snap state is copied from the button again on each activation, because SetSnap()
// and the SetSnap hook change the overlay without moving the button.
bool TDesignerWidgets::ActivateOverlay()
{
    TKvScrollBox *box = ActiveBox();
    if (!box || (pages_ && terkepTab_ && pages_->currentWidget() != terkepTab_))
        return false;
    cyResizer1->Activate(box);
    cyResizer1->GridVisible = DesignPanel->GridVisibleBtn->isChecked();
    cyResizer1->SnapToGrid = DesignPanel->SnapToGridBtn->isChecked();
    ApplySelectOption();
    SetOverlayColors(core_->ResizerColor, core_->ResizerWorkColor);
    return true;
}

void TDesignerWidgets::DeactivateOverlay()
{
    cyResizer1->Deactivate();
    // The stored sizes belong to the overlay's selection and mean nothing once it is switched off.
    SelectionSizes.clear();
}

void TDesignerWidgets::SetOverlayLimits(int maxWidth, int maxHeight) { cyResizer1->SetMaxDim(maxWidth, maxHeight); }

void TDesignerWidgets::SetOverlayColors(TColor color, TColor workColor)
{
    cyResizer1->Color = ToQColor(color);
    cyResizer1->WorkColor = ToQColor(workColor);
    cyResizer1->update();
}

// The overlay holds copies of the colours, so they are fetched from core_ again here. An inactive
// overlay gets them at its next activation.
void TDesignerWidgets::RepaintOverlay()
{
    if (cyResizer1->Active())
        SetOverlayColors(core_->ResizerColor, core_->ResizerWorkColor);
    cyResizer1->update();
}

// Changes the overlay alone: the button keeps its position, and so does the value in the ini file.
void TDesignerWidgets::SetSnap(bool on) { cyResizer1->SnapToGrid = on; }

bool TDesignerWidgets::ToggleDown(const QString &name) { return DesignPanel->Down(name); }

// Only the direct parent counts. A control that lies deeper, inside another control on the sheet,
// gives null.
QWidget *TDesignerWidgets::tabSheetOf(QWidget *w) const
{
    QWidget *parent = w ? w->parentWidget() : nullptr;
    return isTabSheet(parent) ? parent : nullptr;
}

bool TDesignerWidgets::selectable(QWidget *w) const
{
    // A control carries its row's ID; a tab sheet carries its page control's.
    return w && TagOf(w) != 0 && w != cyResizer1;
}

TDesignSelection TDesignerWidgets::Selection()
{
    TDesignSelection sel;
    sel.MapID = core_->ActiveMapID ? core_->ActiveMapID() : 0;
    // A zoom that is not above 0 counts as 1, so it can be divided by.
    sel.Zoom = core_->FZoom > 0 ? core_->FZoom : 1;
    TKvScrollBox *box = ActiveBox();
    if (box)
        sel.Scroll = QPoint(box->HorzScrollPosition(), box->VertScrollPosition());
    QWidget *vp = box ? box->viewport() : nullptr;
    for (QWidget *selected : cyResizer1->Selection()) {
        TDesignItem item;
        item.ID = TagOf(selected);
        if (isTabSheet(selected)) {
            auto *pc = qobject_cast<QTabWidget *>(selected->parentWidget()->parentWidget());
            item.TabSheet = true;
            item.PageIndex = pc->indexOf(selected);
        }
        QWidget *w = cyResizer1->StandIn(selected);
        item.Rect = w->geometry();
        QWidget *parent = w->parentWidget();
        if (parent == vp) {
            item.Parent = TDesignParent::Page;
        } else if (QWidget *sheet = tabSheetOf(w)) {
            auto *pc = qobject_cast<QTabWidget *>(sheet->parentWidget()->parentWidget());
            item.Parent = TDesignParent::TabSheet;
            item.ParentID = TagOf(pc);
            // A selected tab sheet already has its own index here. If its page control lies on a
            // sheet of another one, the outer index must not overwrite it.
            if (!item.TabSheet)
                item.PageIndex = pc ? pc->indexOf(sheet) : -1;
        } else {
            item.Parent = TDesignParent::Chart;
            // Climbs to the nearest ancestor with an ID, since untagged helper widgets may lie
            // between. If the viewport comes first, ParentID keeps its initial value.
            for (QWidget *a = parent; a && a != vp; a = a->parentWidget())
                if (TagOf(a) != 0) {
                    item.ParentID = TagOf(a);
                    break;
                }
        }
        // Joined is the size the control had when it joined the selection. There is no break, so
        // with two entries of one ID the later one wins.
        for (const TSizeControl &s : SelectionSizes)
            if (s.Tag == item.ID)
                item.Joined = QSize(s.Width, s.Height);
        sel.Items << item;
    }
    return sel;
}

// Replaces the selection. IDs without a control on the active page are skipped, so the result can
// be shorter than the list.
void TDesignerWidgets::Select(const QList<int> &ids)
{
    cyResizer1->Clear();
    for (int id : ids)
        if (QWidget *w = ActiveControl(id))
            cyResizer1->Insert(w);
}

void TDesignerWidgets::ClearSelection() { cyResizer1->Clear(); }

void TDesignerWidgets::EnableEditMenus(bool on)
{
    for (const char *name : {"KivagMenu", "DuplikacioMenu", "MasolMenu", "BeillesztMenu", "TorolMenu", "MasolMenu2"})
        if (QAction *a = MenuItem(QString::fromLatin1(name)))
            a->setEnabled(on);
}

// Button down means that touching is enough, hence the negation. The toggle, the constructor and
// ActivateOverlay() all come through here, which keeps the overlay and the icon in agreement.
void TDesignerWidgets::ApplySelectOption()
{
    const bool touching = DesignPanel->SelectOption->isChecked();
    cyResizer1->SelectWhollyInside = !touching;
    DesignPanel->SelectOption->setIcon(selectOptionIcon(touching));
}

// Entries whose ID is not on the active page, or belongs to something other than a blink image,
// are skipped. The picture is loaded again only when Load is set; otherwise the index and AutoSize
// are all that changes.
void TDesignerWidgets::ReloadImages(const QList<TImageReload> &images)
{
    for (const TImageReload &r : images) {
        auto *img = qobject_cast<TBlinkImage *>(ActiveControl(r.ID));
        if (!img)
            continue;
        img->SetImageIndex(r.Index);
        img->AutoSize = r.AutoSize;
        if (r.Load)
            LoadBlinkImagePicture(img, r.FileName, 0, 0, r.Index, r.Transparent);
    }
}

// --- the overlay's events -------------------------------------------------------------

bool TDesignerWidgets::cyResizer1ControlListInsert(QWidget *control)
{
    // Entries of controls that left the selection drop out as the next one joins.
    while (SelectionSizes.size() > cyResizer1->Count())
        SelectionSizes.removeLast();
    // Placeholders fill the gaps so that the new entry gets the index Count(). With Count() at 2
    // and one stored entry, one empty TSizeControl is added and the control's own entry lands at
    // index 2.
    while (SelectionSizes.size() < cyResizer1->Count())
        SelectionSizes.append(TSizeControl{});
    SelectionSizes.append(TSizeControl{TagOf(control), control->width(), control->height()});
    return true;
}

// Runs after a move and after a resize. Ctrl+Alt brings back the proportions stored when the
// control joined the selection, and Alt alone makes it square. Afterwards the figures and their
// info positions are brought up to date. Nothing is stored here; the flag leaves that to
// saveMove().
void TDesignerWidgets::cyResizer1AfterMoveSelection(Qt::KeyboardModifiers modifiers)
{
    ResizedOrMoved = true;
    const bool alt = modifiers & Qt::AltModifier, ctrl = modifiers & Qt::ControlModifier;
    const QList<QWidget *> sel = cyResizer1->Selection();
    if (alt && ctrl) {
        for (QWidget *w : sel)
            for (const TSizeControl &s : SelectionSizes) {
                // A stored side of 0 gives no ratio: that control keeps its size.
                if (s.Tag != TagOf(w) || s.Width <= 0 || s.Height <= 0)
                    continue;
                // The longer side is kept and the other follows the stored ratio. With 100 x 50
                // stored, 200 x 80 becomes 200 x 100, and 60 x 80 becomes 160 x 80.
                if (w->height() < w->width())
                    w->resize(w->width(), int(Round(double(w->width()) * s.Height / s.Width)));
                else
                    w->resize(int(Round(double(w->height()) * s.Width / s.Height)), w->height());
                break;
            }
    } else if (alt) {
        for (QWidget *w : sel) {
            // The longer side wins, so 30 x 50 becomes 50 x 50.
            const int side = std::max(w->width(), w->height());
            w->resize(side, side);
        }
    }
    TKvScrollBox *box = ActiveBox();
    const int sx = box ? box->HorzScrollPosition() : 0, sy = box ? box->VertScrollPosition() : 0;
    for (QWidget *w : sel) {
        auto *figure = qobject_cast<TAbra *>(w);
        if (!figure)
            continue;
        // Has to come after the resizing above, so that the figure works with its final size.
        figure->NewOrigin();
        // The sum below is a page position only for direct children of the viewport; on a tab
        // sheet x() and y() count from the sheet.
        if (!box || w->parentWidget() != box->viewport())
            continue;
        // Widget positions count from the visible corner, so the scroll offset is added: x 40 on a
        // page scrolled by 300 is stored as 340.
        core_->MapControls.PlaceInfo(TagOf(w), w->x() + sx, w->y() + sy);
    }
    cyResizer1->update();
}

// Stores a finished move or resize at most once. The flag is cleared before the work, so a mouse
// up followed by the release of Ctrl does not store the same move twice.
void TDesignerWidgets::saveMove()
{
    if (!ResizedOrMoved)
        return;
    ResizedOrMoved = false;
    // The snapshot and the rows are one step of the history.
    const bool step = actions_ && core_->Designer && actions_->History().BeginStep(QStringLiteral("Move object"));
    // When no step could be opened, MakeUndo() is called instead. It has to come before
    // SavePositions(), which replaces the old positions.
    if (!step)
        core_->MakeUndo(QStringLiteral("Move object"));
    core_->SavePositions();
    if (step) {
        // A failed commit is rolled back and reported here, so the exception does not travel on
        // through the mouse or key handler.
        try {
            actions_->History().CommitStep();
        } catch (const std::exception &e) {
            actions_->History().RollbackStep();
            core_->WErrorInfo(QStringLiteral("Hiba a pozíciók mentésekor. ") + QString::fromUtf8(e.what()));
        }
    }
}

// The move is stored first, while the page still looks as it did during the drag. Only then may a
// tab switch, and at the end the inspector's rows are matched to the selection.
void TDesignerWidgets::cyResizer1MouseUp(const QPoint &p, Qt::KeyboardModifiers)
{
    core_->LastMouseX = p.x();
    core_->LastMouseY = p.y();
    saveMove();
    // A click on a page control's tab switches that tab under the overlay.
    QWidget *under = cyResizer1->ControlAtPos(p);
    for (QWidget *w = under; w && w != cyResizer1->ParentControl(); w = w->parentWidget())
        if (auto *bar = qobject_cast<QTabBar *>(w)) {
            // tabAt() expects the bar's own coordinates while p belongs to ParentControl(), hence
            // mapFrom(). It gives -1 beside the tabs.
            const int index = bar->tabAt(bar->mapFrom(cyResizer1->ParentControl(), p));
            if (index >= 0)
                bar->setCurrentIndex(index);
            cyResizer1->update();
            break;
        }
    // With the selection tool the inspector's rows follow the selection.
    if (Commands && Commands->ControlType == 0)
        Commands->SyncSelectionRows(Selection(), DesignPanel->InspectorOnBtn->isChecked());
}

void TDesignerWidgets::cyResizer1Click(const QPoint &p)
{
    core_->LastMouseX = p.x();
    core_->LastMouseY = p.y();
    if (!Commands)
        return;
    // With the selection tool the inspector's rows follow the selection;
    // with a tool, a new control at the point; inside a single selected tab sheet or chart
    // it is placed relative to that parent's client area.
    TToolClick at{p, {}};
    const QList<QWidget *> sel = cyResizer1->Selection();
    // The origin is filled in only for exactly one selected control, since with several there
    // would be no single parent to measure from.
    if (sel.size() == 1)
        at.ParentOrigin = cyResizer1->RectOf(sel.first()).topLeft();
    cyResizer1->DropDrag();
    // The callback sets the tool bar to the tool that Commands holds after the click. SelectTool()
    // emits no toolPressed, so this does not start another tool change.
    Commands->cyResizer1Click(Selection(), at, [this](int) { DesignPanel->SelectTool(Commands->ControlType); });
}

void TDesignerWidgets::cyResizer1MouseMove(const QPoint &p, Qt::KeyboardModifiers)
{
    TKvScrollBox *box = ActiveBox();
    if (!box)
        return;
    core_->LastMouseX = p.x();
    core_->LastMouseY = p.y();
    const double zoom = core_->FZoom > 0 ? core_->FZoom : 1;
    // Page coordinates are the mouse position plus the scroll offset, divided by the zoom: 150
    // with a scroll of 50 at zoom 2 shows X:100.
    core_->StatusInfoText = QStringLiteral("X:") + QString::number(Round((p.x() + box->HorzScrollPosition()) / zoom)) +
                            QStringLiteral("  Y:") + QString::number(Round((p.y() + box->VertScrollPosition()) / zoom));
    emit core_->cycleLabelsChanged();
    // The figure (not a windowed control) on the container under the mouse.
    QWidget *on = nullptr;
    // childAt() gives the innermost widget, so the loop climbs to the one lying directly on the
    // viewport. Only a TAbra there counts; anything else leaves on null.
    for (QWidget *w = box->viewport()->childAt(p); w && w != box->viewport(); w = w->parentWidget())
        if (w->parentWidget() == box->viewport()) {
            on = qobject_cast<TAbra *>(w) ? w : nullptr;
            break;
        }
    // Work is done only when the figure changes, not on every mouse move. The overlay needs
    // repainting just for InfoViewBtn2, whose text follows the mouse.
    if (on != MouseOnControl) {
        if (on)
            on->update();
        OMouseOnControl = MouseOnControl;
        MouseOnControl = on;
        if (DesignPanel->InfoViewBtn2->isChecked())
            cyResizer1->update();
    }
}

// While Ctrl or Shift is held, the dataset does not update the controls bound to it. Auto-repeat
// sends this event many times and the calls add up.
void TDesignerWidgets::cyResizer1KeyDown(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Control || e->key() == Qt::Key_Shift) && Dm && Dm->ControlsT)
        Dm->ControlsT->DisableControls();
}

void TDesignerWidgets::cyResizer1KeyUp(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Control || e->key() == Qt::Key_Shift)) {
        // Each EnableControls() takes back one DisableControls(), so the loop runs until all the
        // repeats are undone.
        if (Dm && Dm->ControlsT)
            while (Dm->ControlsT->ControlsDisabled())
                Dm->ControlsT->EnableControls();
        // A keyboard move is one step: its snapshot comes before it is stored.
        // Nothing moved, nothing is stored (a zoomed page would round the rows).
        saveMove();
    }
    // Runs for every key, not just Ctrl and Shift: the dataset moves to the row of the last
    // selected control. Locate() needs an open dataset, hence the Active() test.
    const QList<QWidget *> sel = cyResizer1->Selection();
    if (!sel.isEmpty() && Dm && Dm->ControlsT && Dm->ControlsT->Active())
        Dm->ControlsT->Locate(QStringLiteral("ID"), Variant(TagOf(sel.last())));
}

void TDesignerWidgets::cyResizer1DblClick(const QPoint &)
{
    const QList<QWidget *> sel = cyResizer1->Selection();
    if (sel.isEmpty())
        return;
    // A dialog opens over the overlay: no drag may stay behind it.
    cyResizer1->DropDrag();
    // The drag is dropped again in the callback, so none is pending after the command either.
    if (Commands)
        Commands->cyResizer1DblClick(Selection(), [this](bool) { cyResizer1->DropDrag(); });
}

// Writes the info texts over the page as the last layer of the overlay. InfoViewBtn shows them for
// all controls of the active map, InfoViewBtn2 only for the figure under the mouse, and with no
// figure there nothing is drawn.
void TDesignerWidgets::cyResizer1AfterPaint(QPainter &p)
{
    const bool all = DesignPanel->InfoViewBtn->isChecked(), one = DesignPanel->InfoViewBtn2->isChecked();
    if (!all && !one)
        return;
    const int mapID = core_->ActiveMapID ? core_->ActiveMapID() : 0;
    const int under = one && MouseOnControl ? TagOf(MouseOnControl) : 0;
    if (one && !under)
        return;
    // Qt does not support exceptions that pass through its event handling, so errors while
    // painting are reported here.
    try {
        QFont font = p.font();
        // Only the family is taken from the window; size and style remain those of the painter.
        if (mapPages_ && mapPages_->window())
            font.setFamily(mapPages_->window()->font().family());
        p.setFont(font);
        const QColor back(255, 255, 255, 200), text(0, 0, 0, 255);
        for (int i = 0; i < core_->MapControls.Count(); ++i) {
            TMapControl *entry = core_->MapControls.Items(i);
            if (!entry || entry->MapID != mapID || entry->Info.isEmpty() || (one && entry->ControlID != under))
                continue;
            auto *parent = qobject_cast<QWidget *>(entry->Parent.data());
            // The widget is looked up by name at every painting, so an entry whose control no
            // longer exists is simply skipped.
            QWidget *w = parent ? parent->findChild<QWidget *>(entry->Name, Qt::FindDirectChildrenOnly) : nullptr;
            // A control on a tab sheet shows only while its sheet is the active one.
            if (!w || !w->isVisible())
                continue;
            const QRect r = cyResizer1->RectOf(w);
            // The text starts 2 pixels in from the left edge and 2 below the control: for one at
            // 100, 50 with height 20 that is 102, 72.
            const QPoint origin(r.left() + 2, r.top() + r.height() + 2);
            // The 2000 x 2000 rectangle is only the room offered; boundingRect() returns the size
            // the text really takes, so the background fits it closely.
            const QRect box = p.boundingRect(QRect(origin, QSize(2000, 2000)), Qt::AlignLeft | Qt::AlignTop,
                                             entry->Info);
            p.fillRect(box, back);
            p.setPen(text);
            p.drawText(box, Qt::AlignLeft | Qt::AlignTop, entry->Info);
        }
    } catch (const std::exception &e) {
        core_->WErrorInfo(QStringLiteral("Hiba térkép info kiíráskor. ") + QString::fromUtf8(e.what()));
    }
}

} // namespace tv
