#pragma once
// The map designer's widgets: the overlay cyResizer1 over the active page's
// container, the tool bar DesignPanel, the designer items of the map pages'
// menu, DesignStartBtn, and the overlay's event handlers (selection sizes,
// Alt sizing, saving on release and key up, status text, info overlay).
// The logic (designer/actions) drives them through TDesignerView.

#include "designer/actions/DesignCommands.h"
#include "designer/actions/DesignerActions.h"
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QPainter;
class QTabWidget;
class QToolButton;
class QWidget;

namespace tv {

class TcyResizer;
class TDesignPanel;
class TDesignerActions;
class TKvScrollBox;
class TMainForm;
class TMapPages;

// The size of a control when it joined the selection.
struct TSizeControl {
    int Tag = 0;
    int Width = 0;
    int Height = 0;
};

class TDesignerWidgets : public QObject, public TDesignerView {
    Q_OBJECT
public:
    // window: where the tool bar goes (nullptr: none); pages/terkepTab: the
    // main page control and its map tab; errorPanel: DesignStartBtn's place.
    TDesignerWidgets(TMainForm *core, TDesignerActions *actions, TMapPages *mapScreens, QMainWindow *window = nullptr,
                     QTabWidget *pages = nullptr, QWidget *terkepTab = nullptr, QWidget *errorPanel = nullptr);
    ~TDesignerWidgets() override;

    TcyResizer *cyResizer1 = nullptr;
    TDesignPanel *DesignPanel = nullptr;
    QToolButton *DesignStartBtn = nullptr;
    QList<TSizeControl> SelectionSizes;
    bool ResizedOrMoved = false;
    QPointer<QWidget> MouseOnControl, OMouseOnControl;
    // The designer items of TerkepMenu by name (TervezoMod, KivagMenu, ... , Mell1 ...).
    QAction *MenuItem(const QString &name) const;

    // The active page's container (nullptr when none).
    TKvScrollBox *ActiveBox() const;
    // The live control of a Controls row on the active page.
    QWidget *ActiveControl(int id) const;

    // --- TDesignerView -------------------------------------------------------
    void ShowDesignWidgets(bool on) override;
    bool ActivateOverlay() override;
    void DeactivateOverlay() override;
    void SetOverlayLimits(int maxWidth, int maxHeight) override;
    void SetOverlayColors(TColor color, TColor workColor) override;
    void RepaintOverlay() override;
    void SetSnap(bool on) override;
    bool ToggleDown(const QString &name) override;
    TDesignSelection Selection() override;
    void Select(const QList<int> &ids) override;
    void ClearSelection() override;
    void EnableEditMenus(bool on) override;
    void ApplySelectOption() override;
    void ReloadImages(const QList<TImageReload> &images) override;

    // --- the overlay's events --------------------------------------------------
    bool cyResizer1ControlListInsert(QWidget *control);
    void cyResizer1AfterMoveSelection(Qt::KeyboardModifiers modifiers);
    void cyResizer1MouseUp(const QPoint &p, Qt::KeyboardModifiers modifiers);
    void cyResizer1MouseMove(const QPoint &p, Qt::KeyboardModifiers modifiers);
    void cyResizer1KeyDown(QKeyEvent *e);
    void cyResizer1KeyUp(QKeyEvent *e);
    void cyResizer1DblClick(const QPoint &p);
    void cyResizer1Click(const QPoint &p);
    void cyResizer1AfterPaint(QPainter &p);

    // The tools, property dialogs, alignment, z-order and duplication the
    // buttons, menu items and overlay clicks run (nullptr without the logic).
    std::unique_ptr<TDesignCommands> Commands;
    // The property dialogs behind Commands (designer/PropertyDialogs.h);
    // `checkEdit` colours expression edits (the window layer's
    // CheckExpressionEdit).
    void InstallPropertyDialogs(std::function<bool(QLineEdit *, QLabel *)> checkEdit);
    std::unique_ptr<TPropertyOpener> PropertyDialogs;

private:
    void buildMenu();
    void connectPanel();
    // The step the overlay's selection takes after a move or a key: saved with a snapshot.
    void saveMove();
    bool selectable(QWidget *w) const;
    QWidget *tabSheetOf(QWidget *w) const;

    TMainForm *core_;
    TDesignerActions *actions_;
    QPointer<TMapPages> mapScreens_;
    QPointer<QTabWidget> mapPages_, pages_;
    QPointer<QWidget> terkepTab_, errorPanel_;
    QPointer<QMainWindow> window_;
    QHash<QString, QAction *> menu_;
    QList<QAction *> designItems_;   // shown only in designer mode
};

} // namespace tv
