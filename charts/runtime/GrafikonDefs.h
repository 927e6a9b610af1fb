#pragma once
// Editing chart definitions (Grafikon rows) and their lines (GrafikonLines):
// the settings page's "Grafikon" tab and the chart tab's settings panel.
// Records go through the record editor and the table rules; every stored
// change leaves one user event line. The views only forward clicks.

#include <QObject>
#include <QString>
#include <functional>

namespace tv {

class TDataSet;
class TGrafikonPage;

struct TGrafikonDefsHost {
    std::function<bool()> Admin100;         // the settings tab's commands
    std::function<QString()> UserRights;    // of the logged-in user; empty: nobody
    std::function<void()> CreateTree;       // TMainForm.CreateTree
    std::function<void()> SelectLastTab;    // the last chart tab becomes current
};

class TGrafikonDefs : public QObject {
    Q_OBJECT
public:
    explicit TGrafikonDefs(TGrafikonPage *page, QObject *parent = nullptr);
    TGrafikonDefsHost Host;

    // --- settings page, "Grafikon" tab ---------------------------------------
    // The tree-parent list for the focused definition: the roots other than
    // itself (every root for an unsaved one); reread only when that changes.
    void SetGrafikonViewFocusedRecordChanged();
    bool UjGrafikonBtnClick();
    bool ModGrafikonBtnClick();
    bool DelGrafikonBtnClick();
    bool GrafikonUpBtnClick() { return moveDefinition(true, true); }
    bool GrafikonDownBtnClick() { return moveDefinition(false, true); }
    bool BitBtn1Click();   // every line to the right axis

    // --- chart tab ---------------------------------------------------------------
    bool UjGrafikonBtn2Click();   // also BitBtn14
    bool DelGrafikonBtn2Click();  // also BitBtn15
    // The settings panel toggled; closing it posts and rebuilds.
    void GrafikonSetBtnClick(bool nowOpen);
    void GrafikonApplyBtnClick();
    // Lines through the variable picker; the answer comes later.
    bool GrafikonAddLineBtnClick();
    bool GrafikonModLineBtnClick();
    bool GrafikonDelLineBtnClick();
    bool GrafLineUpBtnClick();
    // The chart tab's delete: the user's level reaches the definition's Rights.
    bool DeleteAllowed() const;

    // A line row drawn enabled (Visible set; an unreadable value is not).
    static bool LineShown(const TDataSet &lines, int row);
    // The variable a new line starts on: the one after the chart's last
    // line's when it is logged, else that line's own; 0 without lines.
    static int NewLinePreselect(TDataSet &lines);

signals:
    // The chart tab's settings panel should open (GrafikonSetBtn pressed).
    void setPanelOpenRequested();

private:
    bool admin() const;
    bool newDefinition(bool chartTab);
    bool deleteDefinition(bool chartTab);
    bool moveDefinition(bool up, bool settingsTab);
    void postPending();
    void rebuild();
    TGrafikonPage *page_;
    bool treeStatementAll_ = false;
    int treeId_ = -1;
};

// The chart tab's delete: the user's level (a number; else 0) reaches the
// definition's Rights (empty: anyone).
bool ChartRightsReach(const QString &userRights, const QString &needed);

// The name of the chart row and of the line's variable as the log shows them.
QString GrafikonLogName(const TDataSet &grafikon);

} // namespace tv
