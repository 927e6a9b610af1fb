#pragma once
// The map screens' windows: one tab sheet with its page container per Maps
// row in the main window and the monitor windows, every Controls row built
// into a live control, the zoom rebuild and menu, and the value push.

#include "app/core/MapScreens.h"
#include "charts/runtime/ChartPush.h"
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QTabWidget;
class QWidget;

namespace tv {

class TActionViews;
class TControlActions;
class TBarGraph;
class TBlinkImage;
class TDataSet;
class TKvScrollBox;
class TMainForm;
class TMonitorForm;
class TSqlQuery;
struct TBuildContext;
struct TMapRowCache;

// The designer's overlay as the pages reach it; its widgets install it.
struct TPageDesignerHooks {
    std::function<QList<int>()> SelectedTags;
    std::function<bool(bool on)> SetSnap;   // the state before
    std::function<void()> OverlayOff, OverlayOn;
};

// Snap-to-grid of the overlay off for a scope (restored after).
class TSnapOff {
public:
    explicit TSnapOff(const TPageDesignerHooks &h) : h_(h), was_(h.SetSnap ? h.SetSnap(false) : false) {}
    ~TSnapOff()
    {
        if (h_.SetSnap)
            h_.SetSnap(was_);
    }

private:
    const TPageDesignerHooks &h_;
    bool was_;
};

class TMapPages : public QObject, public TMapScreens {
    Q_OBJECT
public:
    // mapPages: the main window's page control; pages/terkepTab: the main
    // page control and its map tab (the push runs while the map tab shows).
    TMapPages(TMainForm *core, QTabWidget *mapPages, QTabWidget *pages = nullptr, QWidget *terkepTab = nullptr);
    ~TMapPages() override;

    // --- TMapScreens ----------------------------------------------------------
    void RebuildAll() override;
    void CheckZoomMenu(int percent) override;
    void TerkepFrissites() override;
    void MapPagesChange() override;
    bool ShowMapPage(int mapID) override;
    void ShowMonitorWindows() override;
    void PushPageValues(int mapID) override;
    void DesignerPageShow() override;
    void RebuildActivePage(bool freeFirst) override;
    void ReZorder() override;
    void InsertChildControls(int parentID) override;
    void SetDesignerMode(bool on) override;
    void SetDesignTabs(bool designer) override;
    void HideMonitorWindows() override;
    void FollowControlRows(const QList<int> &moved, const QList<int> &changed, const QList<int> &added,
                           const QList<int> &removed) override;
    void AddMapTab(int mapID, const QString &caption, unsigned color) override;
    void RemoveMapTab(int mapID) override;
    void MoveMapTab(int mapID, int delta) override;
    // The main window's tab captioned `oldCaption` takes the new caption and
    // colour, its page box too (after a Maps row is posted).
    void RenameMapTab(const QString &oldCaption, const QString &newCaption, unsigned color);
    QObject *LiveControlByID(int ID) override;
    QList<int> SelectedControlTags() override;
    TPageDesignerHooks DesignerHooks;

    // --- page building -------------------------------------------------------
    QTabWidget *MapPagesOf(int Monitor) const;
    QWidget *FindMapPage(int Monitor, int ID) const;
    TKvScrollBox *BoxOf(QWidget *sheet) const;
    void InsertMapControls(int Monitor, bool All);
    QWidget *InsertMapControl(TDataSet &ControlsRow, int MapID, TKvScrollBox *Box, bool More);

    // --- value push ----------------------------------------------------------
    void SetMapControlValue(TDataSet &ControlsT, TKvScrollBox *Box);
    QWidget *FindControl(TKvScrollBox *Box, const TDataSet &ControlsT) const;
    // The Controls row's control: on its map's first page, else in the
    // pop-up maps. Runs once per chart and saving pass: one kept statement.
    QWidget *FindControlByID(int ID) const;
    // Every box a live chart row may stand in: its map's pages (every page
    // for an AllPage row) in the main and monitor windows, its map's pop-ups.
    QList<TKvScrollBox *> liveChartBoxes(const TDataSet &row) const;
    void SetControlTovisible(QWidget *control);
    bool MapRefreshBusy = false;
    TParamGraphBuffers ParamGraphBuffers;   // the parameter graphs' break points, per chart
    // The chart control's creator: the charts register it (they link the
    // map screens, never the other way round). Without one, chart rows build nothing.
    static void SetChartCreator(std::function<QWidget *(TMainForm *core, TBuildContext &ctx)> creator);
    // Images rebuilt by the figures so far (the benchmark's count).
    static qint64 FigureRebuilds();

    // --- zoom menu and monitors ----------------------------------------------
    QMenu *TerkepMenu() const { return terkepMenu_; }
    QMenu *ZoomMenu() const { return zoomMenu_; }
    void N2001Click(QAction *item);
    TMonitorForm *MonitorForm(int n) const;

    // The open pop-up windows (PopupMapList), oldest first.
    QList<QWidget *> PopupMaps() const;
    // The pop-up windows' hooks of the main window's TPopupMaps.
    void InstallPopupHooks();
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The columns of a Controls row that place its control.
    struct TControlPlace {
        int ID = 0, MapID = 0, DisplayContent = 0, ParentPageIndex = 0;
        qint64 ParentID = 0;
        bool HasParent = false, HasPageIndex = false;
        QString ControlType;
    };
    static TControlPlace placeOf(const TDataSet &ControlsT);
    QWidget *findControl(TKvScrollBox *Box, const TControlPlace &c) const;
    // SetMapControlValue for the row's control found already.
    void setControlValue(TDataSet &ControlsT, TKvScrollBox *Box, QWidget *control);
    QWidget *createControl(TBuildContext &ctx);
    QWidget *InsertLabelControl(TBuildContext &ctx);
    QWidget *InsertShapeControl(TBuildContext &ctx);
    QWidget *insertPipe(TBuildContext &ctx);
    QWidget *insertBend(TBuildContext &ctx);
    QWidget *insertLed(TBuildContext &ctx);
    QWidget *insertShape(TBuildContext &ctx);
    // An expression column evaluated once at creation (empty: 0).
    double calc(TBuildContext &ctx, const QString &valueName, const char *column);
    // Info and VarID from the position, CaptionValue and the variable it names.
    void varInfo(TBuildContext &ctx);
    void badCode(TBuildContext &ctx, const QString &what, int code);
    void sizeFigure(TBuildContext &ctx, QWidget *w);
    QWidget *InsertButtonControl(TBuildContext &ctx);
    QWidget *insertButton(TBuildContext &ctx, int op);
    QWidget *insertCheckBox(TBuildContext &ctx);
    QWidget *insertRadioGroup(TBuildContext &ctx);
    // The row's font: name, style, and its points zoomed as a pixel size.
    QFont rowFont(TBuildContext &ctx);
    QWidget *InsertValueControl(TBuildContext &ctx);
    QWidget *InsertBarGraphControl(TBuildContext &ctx);
    QWidget *InsertImageControl(TBuildContext &ctx);
    void LoadImageFrame(TBuildContext &ctx, TBlinkImage *image, int n);
    QWidget *InsertGaugeControl(TBuildContext &ctx);
    void scaleRange(TBuildContext &ctx, TBarGraph *b);
    void scaleColours(TBuildContext &ctx, TBarGraph *b, bool always);
    void scaleHandlers(TBuildContext &ctx, TBarGraph *b);
    QWidget *InsertTableControl(TBuildContext &ctx);
    QWidget *InsertChartControl(TBuildContext &ctx) { return chartCreator() ? chartCreator()(core_, ctx) : nullptr; }
    static std::function<QWidget *(TMainForm *, TBuildContext &)> &chartCreator();
    QWidget *insertTextPanel(TBuildContext &ctx);
    QWidget *insertPageControl(TBuildContext &ctx);
    QWidget *insertWebPane(TBuildContext &ctx);
    QWidget *insertCalendar(TBuildContext &ctx);
    QWidget *insertPdfPane(TBuildContext &ctx);
    QWidget *insertVideoPane(TBuildContext &ctx);
    QWidget *insertSubstitute(TBuildContext &ctx);
    QWidget *paneOrSubstitute(TBuildContext &ctx, QWidget *pane, const QString &message,
                              const std::function<void()> &setUp);
    void sizeControl(TBuildContext &ctx, QWidget *w, bool holdsWidth, int defW, int defH, bool raise, bool fixedDefault);
    void writeBackSize(TBuildContext &ctx, int w, int h, bool unzoomed);
    QString mapName() const;
    void freeBoxControls(TKvScrollBox *box, QObject *window);
    // Builds the rows of `sql` on the active page, scrolled to the top left first.
    void insertActiveRows(QWidget *page, TKvScrollBox *box, const QString &sql);
    void pushPass(TSqlQuery &q, TKvScrollBox *box, bool withId, const char *tail);
    // The open rows of a statement of the push, read again only when the
    // design file was written since the last push (kept as loaded).
    TSqlQuery &pushRows(const QString &sql);
    std::shared_ptr<TMapRowCache> pushRows_;
    QObject *windowOf(QObject *o) const;
    // Every change of the main window's page passes the page-changing check.
    void mapPageChanged(int index);
    TKvScrollBox *newPageBox(QWidget *sheet, unsigned color);
    // A page sheet filled with its own colour, not the page control's.
    static void colourSheet(QWidget *sheet, unsigned color);
    QPointer<QWidget> lastPage_;
    bool revertingPage_ = false;
    bool ownsActiveMapID_ = false;

    TMainForm *core_;
    std::unique_ptr<TActionViews> actionViews_;
    std::unique_ptr<TControlActions> actions_;
    QPointer<QTabWidget> mapPages_;
    QPointer<QTabWidget> pages_;
    QPointer<QWidget> terkepTab_;
    std::array<QPointer<TMonitorForm>, 2> monitorForms_;
    QMenu *terkepMenu_ = nullptr;
    QMenu *zoomMenu_ = nullptr;
    QActionGroup *zoomGroup_ = nullptr;
};

} // namespace tv
