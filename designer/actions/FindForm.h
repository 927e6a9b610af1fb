#pragma once
// "Változó keresés": every name the map controls' expressions use, with its
// status (a variable, "Ismeretlen", "Rendszer"), and the controls using it.
// The lists are built once, when the window opens in designer mode.

#include <QList>
#include <QPointer>
#include <QString>

namespace tv {

class TDataSet;
class TMainForm;

struct TFindVar {
    int VarId = 0;
    QString ValueName;   // as written, or block + "." + name
    QString Status;      // "" variable, "Ismeretlen", "Rendszer"
};

struct TFindRef {
    int VarID = 0;       // TFindVar::VarId
    int ID = 0, MapID = 0, ParentID = 0, ControlType = 0;
    QString FDispName;   // the column's declared label, or "Első változó"
    QString Expression;
    int XPoz = 0, YPoz = 0;
};

class TFindForm {
public:
    explicit TFindForm(TMainForm *core);
    // Builds the lists (GetVars); false with `error` ("Hiba változók
    // keresésekor! " + reason) when the rows cannot be read.
    bool FormCreate(QString *error = nullptr);

    QList<TFindVar> VarsT;     // variables first, then by name
    QList<TFindRef> ControlsT; // by VarID, XPoz, YPoz
    // The filter row: the chosen name (VarId, 0 none) and map (0 none).
    int ValueID = 0;
    int MapID = 0;
    QList<TFindRef> Filtered() const;
    const TFindVar *Var(int varId) const;

    // The columns examined for a control type's first character.
    static QStringList ExpressionColumns(const QString &controlType, int controlType2);

private:
    void GetVars();
    void GetVarListFromControls(const TDataSet &row);
    void AddToControl(const TDataSet &row, const QString &column);
    void AddVarControlRef(const TDataSet &row, const QStringList &names, const QString &status, const QString &column,
                          const QString &dispName);
    int varIdOf(const QString &name, const QString &status);
    QPointer<TMainForm> core_;
};

} // namespace tv
