#pragma once
// The main window: shows the state of TMainForm (the error line, the pages,
// the splash box during start-up) and forwards the user's actions to it.

#include <QMainWindow>
#include <memory>

class QLabel;
class QTabBar;
class QTabWidget;
class QWidget;

namespace tv {

class TMainForm;
class TPictureLibraryPage;
class TLogoBox;
class TPlcStatusPanels;
class TPlcViews;
class TAlarmLinesView;
class TDesignerActions;

class TMainFormView : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFormView(TMainForm *core, QWidget *parent = nullptr);
    ~TMainFormView() override;

    // The window part of the creation (captions, pages, splash box).
    void FormCreate();

    TMainForm *Core() const { return core_; }
    QTabWidget *Pages;
    QTabWidget *SetPages;
    QTabWidget *MapPages;
    QTabBar *GrafikonPages;
    QTabWidget *NevjegyPages;   // the about page's inner pages, tabs hidden
    QWidget *ErrorPanel;
    QLabel *ErrorInfo;
    QLabel *Version;
    QLabel *DateLabel;
    TLogoBox *LogoBox = nullptr;
    TPlcStatusPanels *PlcStatus = nullptr;   // the PLC panels of StatusInfo
    TPlcViews *PlcViews = nullptr;           // "PLC adatok" and "PortForm" windows
    // The alarm and event panes (their place on the pages comes later).
    TAlarmLinesView *AlarmsMemo = nullptr;
    TAlarmLinesView *EventsMemo = nullptr;
    class TGrafikonView *GrafikonView = nullptr;   // the chart tab's content and the trees
    // The map designer's logic; TMainForm forwards its designer entries to it.
    std::unique_ptr<TDesignerActions> Designer;

    QWidget *Page(const QString &name) const;   // a page of Pages by object name
    // Shows/enables the widgets, actions and tabs the last rights
    // application named; widgets created later call it again.
    void ApplyRights();
    // The main window's image as a JPEG file (e-mail attachments).
    bool SaveScreenshotJpeg(const QString &fileName);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;   // CycleViews.cpp
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void showError(const QString &text, bool panelVisible);
    void SetupPlcViews();   // MainFormViewPlc.cpp
    void SetupPages();      // MainFormViewPages.cpp
    void SetupNavigation(); // MainFormViewNavigation.cpp
    void CreateAlarmPanes();   // MainFormViewAlarms.cpp
    void SetupCharts(QWidget *grafikonTab, QWidget *mapsArea);   // MainFormViewCharts.cpp
    void InstallPictureDownload(TPictureLibraryPage *pictures);   // MainFormViewPages.cpp
    TMainForm *core_;
    bool shownOnce_ = false;
    bool closeAsked_ = false;   // the close question is open
};

} // namespace tv
