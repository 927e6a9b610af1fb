#pragma once
// What the control creators share with the page builder: the row, where the
// control goes, the offsets and zoom; and what they hand back.

#include "maps/runtime/MapRuntime.h"
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tv {

class TDataSet;
class TField;
class TKvScrollBox;

struct TBuildContext {
    TDataSet &row;
    TKvScrollBox *Box = nullptr;
    QWidget *Parent = nullptr;   // Box's viewport, a tab page, or a container control
    int offX = 0, offY = 0;
    double zoom = 1.0;
    int mapID = 0;               // the current Maps row
    QString mapName;
    // Outputs.
    QPointer<QWidget> created;   // set as soon as the control exists
    QString Info;
    int VarID = -1;

    TField *f(const char *name) const;
    bool isNull(const char *name) const;
    int i(const char *name) const;
    QString s(const char *name) const;
    bool b(const char *name) const;
    int ID() const { return i("ID"); }
    // The row's control on Parent, named after the row and handed back at once.
    template <class T> T *make()
    {
        auto *w = new T(Parent);
        created = w;
        w->setObjectName(ControlName(row));
        return w;
    }
};

class TMainForm;
class TAbra;
class TBlinkCheckBox;
class TBlinkRadioGroup;
// The handlers of the control actions (the state the control had when it fired).
void BindCheckBox(TMainForm *core, TBlinkCheckBox *c);
void BindRadioGroup(TMainForm *core, TBlinkRadioGroup *r);
// OnClick of shapes, images, text panels and read-only scales.
void BindJump(TMainForm *core, TAbra *figure);

// The Controls.ID a control carries (its Tag); 0 when none.
int TagOf(const QObject *o);
void SetTag(QObject *o, int tag);

// A font of that family (falling back, logged once per missing name) and style.
QFont MapFont(const QString &family, bool bold, bool italic);

} // namespace tv
