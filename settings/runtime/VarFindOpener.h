#pragma once
// Opening the variable picker (TVarFindForm) from code that must not know its
// window: maps/, charts/ and the main window call OpenVarFind; app/ui
// installs the opener that builds the window. The picker answers through the
// callback once, when it closes with OK; Cancel calls nothing.

#include "common/DelphiFmt.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv {

// The main window's chart and monitor flags, set by the opener.
enum class TVarFindMode {
    Plain,     // the project's variables, editable ("Változó adatok")
    Chart,     // saved variables plus the chart line panel ("Válozó hozzáadása")
    Monitor    // saved variables ("Monitorozott változó hozzáadása")
};

// Chart mode: the line panel's settings for the new line(s).
struct TVarFindLine {
    TColor Color = 0x0000FF;   // Windows BGR order
    int LineStyle = 0;
    int LineWidth = 2;
    bool LeftAxis = false;
    double Offset = 0;
    bool Smooth = true;
    int Average = 0;
    double TimeOffset = 0;
    bool Stair = false;
    bool Invert = false;
    int GStyle = 0;
    bool Emphasized = false;
};

struct TVarFindOptions {
    TVarFindMode Mode = TVarFindMode::Plain;
    // Several rows may be chosen; the answer lists them in the order chosen.
    bool MultiSelect = false;
    // The "OKÉ"/"Mégse" panel; by default shown in chart and monitor mode only.
    enum class Panel { Default, Shown, Hidden } ButtonPanel = Panel::Default;
    // One "Hozzáad" button instead of the panel: each press answers with the
    // current selection and the picker stays open.
    bool SingleAddButton = false;
    // Plain mode: only the variables named here (ValueName or Block.ValueName,
    // SetExistLst); the first one is made current.
    QStringList ExistLst;
    // Plain mode: false lists every variable whatever ExistLst holds.
    bool FilterOn = true;
    // Chart mode: the number of lines the chart already has (default colour
    // and line style of the new line).
    int ChartLineCount = 0;
    // The dialog frees itself when closed (shown without a modal wait).
    bool FreeOnClose = true;
    // Chart mode: the variable chosen at opening (0: none) and, when
    // changing a line, that line's settings instead of the defaults.
    int PreselectID = 0;
    bool HasLine = false;
    TVarFindLine InitialLine;
};

// A chosen variable: its ValuesSets ID and name as the grid shows it.
struct TVarFindPick {
    int ID = 0;
    QString Block;
    QString ValueName;
    QString FullName() const { return Block.isEmpty() ? ValueName : Block + QLatin1Char('.') + ValueName; }
};

struct TVarFindResult {
    QList<TVarFindPick> Picks;   // in the order selected
    TVarFindLine Line;           // chart mode only
};

using TVarFindDone = std::function<void(const TVarFindResult &)>;
using TVarFindOpener = std::function<void(const TVarFindOptions &, TVarFindDone)>;

// Installed by the window layer; an empty opener uninstalls.
void SetVarFindOpener(TVarFindOpener opener);
// False (and `done` never called) when no window layer is installed.
bool OpenVarFind(const TVarFindOptions &options, TVarFindDone done);

} // namespace tv
