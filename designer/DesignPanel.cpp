/*
 * Five constant tables become tool bar buttons, in table order with separators between the groups,
 * and each button is registered by name so that the designer can find and wire it. The constructor
 * creates the buttons first, then looks the named ones up into the public pointers, and only then
 * links the two info toggles, because that wiring uses the pointers. The tools sit in an exclusive
 * group whose ids are their tags, so the chosen tool is read from and set on that group. Toggles
 * load their state from the ini file and write it back when it changes.
 */
#include "designer/DesignPanel.h"
#include "common/IniFile.h"
#include <QButtonGroup>
#include <QMouseEvent>
#include <QToolButton>

namespace tv {

namespace {
// One button as data. The name serves as object name, lookup key and, for toggles, ini key. The
// tag is the group id in kTools and the default state in kToggles; the other tables hold 0 there
// and the constructor does not read it.
struct Entry {
    const char *name, *text, *hint;
    int tag;
};
// The alignment buttons (their click handlers are named after them).
const Entry kAlign[] = {
    {"SBAlignLeft", "|◧", "Bal szélek egymáshoz igazítása", 0},
    {"SBAlignRight", "◨|", "Jobb szélek egymáshoz igazítása", 0},
    {"SBAlignTop", "⊤", "Felső szélekhez igazítás", 0},
    {"SBAlignBottom", "⊥", "Alsó szélekhez igazítás", 0},
    {"SBAlignVertCenters", "⋮", "Egyforma térköz vízszintesen", 0},
    {"SBAlignHorzCenters", "⋯", "Iagazítás vízszintesen középre", 0},
    {"SBAlignToGrid", "#", "Iagazítás rácspontra", 0},
    {"SBMakeSameWidth", "↔", "Nyújtás egyforma szélességre", 0},
    {"SBMakeSameHeight", "↕", "Nyújtás egyforma magasságra", 0},
    {"SBMakeSameSize", "⤢", "Nyújtás egyforma méretűre", 0},
    {"SBCenterVertically", "⇳", "Igazítás függőlegesen középre", 0},
    {"SBCenterHorizontally", "⇔", "Igazítás vízszintesen középre", 0},
    {"SBSpaceEqualHor", "═", "Egyforma helyköz vízszintesen", 0},
    {"SBIncHorzSpace", "⇹", "Vízszintes helyköz növelése", 0},
    {"SBDecHorzSpace", "⇷", "Vízszintes helyköz csökkentése", 0},
    {"SBRemovHorzSpace", "▮▮", "Vízszintes egymáshoz illesztés", 0},
    {"SBSpaceEqualVert", "║", "Egyforma helyköz függőlegesen", 0},
    {"SBIncVertSpace", "⤒", "Függőleges helyköz növelése", 0},
    {"SBDecVertSpace", "⤓", "Függőleges helyköz csökkentése", 0},
    {"SBRemovVertSpace", "▬", "Függőleges egymáshoz illesztés", 0},
};
// The tools; the tag becomes ControlType.
const Entry kTools[] = {
    {"toolSelectBtn", "➚", "Elem kiválasztása", 0},
    {"toolTextBtn", "A", "Szöveg objektum", 1},
    {"toolShapeBtn", "▭", "Alakzat objektum", 2},
    {"toolButtonBtn", "▣", "Gomb objektum", 3},
    {"toolEditBtn", "123", "Változó objektum", 4},
    {"toolBarGraphBtn", "▥", "Bárgráf objektum", 5},
    {"toolImageBtn", "🖼", "Kép objektum", 6},
    {"toolGaugeBtn", "◔", "Mutatós műszer kijelző", 7},
    {"cySpeedButton1", "📈", "Grafikon objektum", 8},
};
// These are added without the checkable flag, so they give clicks but have no state to keep.
const Entry kEdit[] = {
    {"toolCutBtn", "✂", "Kivág", 0},
    {"toolCopyBtn", "⎘", "Másol", 0},
    {"toolPasteBtn", "📋", "Beilleszt", 0},
    {"toolDeleteBtn", "✖", "Töröl", 0},
    {"toolSendToBackBtn", "⤓▭", "Hátra küld", 0},
    {"toolBringToFrontBtn", "⤒▭", "Előre hoz", 0},
    {"UndoBtn", "↶", "Visszavonás", 0},
    {"RedoBtn", "↷", "Visszavonás visszavonása", 0},
};
// Toggles: name, text, hint, default down (as tag).
const Entry kToggles[] = {
    {"GridVisibleBtn", "⋰", "Rácspontok megjelenítése", 0},
    {"SnapToGridBtn", "⌗", "Rácspontokra húzás", 1},
    {"SelectOption", "⬚",
     "Kiválasztás csak ha teljesen befoglalja a kijelölés az objektumot, vagy ha csak érinti a kijelölés az objektumot.", 1},
    {"InfoViewBtn", "i", "Információk megjelenítése", 0},
    {"InfoViewBtn2", "i¹", "Információk megjelenítése", 1},
    {"InspectorOnBtn", "☰", "Tulajdonság szerkesztő ablak látható", 0},
};
const Entry kMore[] = {
    {"InfoWhereBtn", "🔍", "Változók keresése a térkép objektumokon", 0},
    {"ReDrawBtn", "⟳", "A térkép újrarajzolása", 0},
    {"VarFormBtn", "x=", "A kiválasztott objektumhoz tartozó változó", 0},
    {"DesignStopBtn", "⏏", "Kilépés a tervező módból", 0},
};
} // namespace

TDesignPanel::TDesignPanel(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("DesignPanel"));
    setWindowTitle(QStringLiteral("Tervező"));
    setMovable(false);
    // The comma operator makes both calls one loop body: the name goes into alignment_ as its
    // button is created, which keeps AlignmentButtons() in bar order.
    for (const Entry &e : kAlign)
        alignment_ << QString::fromLatin1(e.name), add(QString::fromLatin1(e.name), QString::fromUtf8(e.text),
                                                       QString::fromUtf8(e.hint));
    addSeparator();
    tools_ = new QButtonGroup(this);
    tools_->setExclusive(true);
    for (const Entry &e : kTools) {
        QToolButton *b = add(QString::fromLatin1(e.name), QString::fromUtf8(e.text), QString::fromUtf8(e.hint), e.tag, true);
        // With the tag as id, no table is needed later: tag 4 is found with button(4).
        tools_->addButton(b, e.tag);
        // The filter sees a press before the button handles it, so toolPressed is emitted while
        // the former tool is still the checked one.
        b->installEventFilter(this);
    }
    toolSelectBtn = Button(QStringLiteral("toolSelectBtn"));
    toolSelectBtn->setChecked(true);
    addSeparator();
    for (const Entry &e : kEdit)
        add(QString::fromLatin1(e.name), QString::fromUtf8(e.text), QString::fromUtf8(e.hint));
    addSeparator();
    const TIniFile &ini = IniFile();
    for (const Entry &e : kToggles) {
        const QString name = QString::fromLatin1(e.name);
        QToolButton *b = add(name, QString::fromUtf8(e.text), QString::fromUtf8(e.hint), 0, true);
        // Set before toggled is connected, so loading does not write the value back. The tag gives
        // the default: SnapToGridBtn asks with true, GridVisibleBtn with false.
        b->setChecked(ini.ReadBool(QString::fromLatin1(IniSection), name, e.tag != 0));
        // The name is captured by value because the loop variable is gone when the signal comes.
        connect(b, &QToolButton::toggled, this, [name](bool on) {
            IniFile().WriteBool(QString::fromLatin1(IniSection), name, on);
        });
    }
    addSeparator();
    for (const Entry &e : kMore)
        add(QString::fromLatin1(e.name), QString::fromUtf8(e.text), QString::fromUtf8(e.hint));
    GridVisibleBtn = Button(QStringLiteral("GridVisibleBtn"));
    SnapToGridBtn = Button(QStringLiteral("SnapToGridBtn"));
    SelectOption = Button(QStringLiteral("SelectOption"));
    InfoViewBtn = Button(QStringLiteral("InfoViewBtn"));
    InfoViewBtn2 = Button(QStringLiteral("InfoViewBtn2"));
    InspectorOnBtn = Button(QStringLiteral("InspectorOnBtn"));
    UndoBtn = Button(QStringLiteral("UndoBtn"));
    RedoBtn = Button(QStringLiteral("RedoBtn"));
    ReDrawBtn = Button(QStringLiteral("ReDrawBtn"));
    VarFormBtn = Button(QStringLiteral("VarFormBtn"));
    InfoWhereBtn = Button(QStringLiteral("InfoWhereBtn"));
    DesignStopBtn = Button(QStringLiteral("DesignStopBtn"));
    // The two info buttons share a group: at most one is down.
    if (InfoViewBtn->isChecked() && InfoViewBtn2->isChecked())
        InfoViewBtn->setChecked(false);
    // Unchecking the partner calls its handler with on == false, which does nothing, so the two
    // handlers cannot call each other endlessly. The ini handlers are already connected, so a
    // partner released this way is stored as up too.
    connect(InfoViewBtn, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            InfoViewBtn2->setChecked(false);
    });
    connect(InfoViewBtn2, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            InfoViewBtn->setChecked(false);
    });
    hide();
}

// Creates one button and registers it. QHash keeps no order, so the name also goes into order_.
// Names must be unique: a second button of the same name would replace the first in buttons_ and
// be listed twice by Buttons().
QToolButton *TDesignPanel::add(const QString &name, const QString &text, const QString &hint, int tag, bool checkable)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    // eventFilter() reads this property back to tell which tool was pressed.
    b->setProperty("Tag", tag);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    addWidget(b);
    buttons_.insert(name, b);
    order_ << name;
    return b;
}

QList<QToolButton *> TDesignPanel::Buttons() const
{
    QList<QToolButton *> l;
    for (const QString &n : order_)
        l << buttons_.value(n);
    return l;
}

QStringList TDesignPanel::AlignmentButtons() const { return alignment_; }

// An unknown name counts as up.
bool TDesignPanel::Down(const QString &name) const
{
    QToolButton *b = Button(name);
    return b && b->isChecked();
}

// Works through setChecked(), so a real change emits toggled and reaches the ini file like a
// click. Unknown names and buttons that are not checkable are left alone.
void TDesignPanel::SetDown(const QString &name, bool down)
{
    if (QToolButton *b = Button(name))
        b->setChecked(down);
}

// checkedId() is -1 when no button is checked; max() turns that into 0, the selection tool.
int TDesignPanel::ToolTag() const { return std::max(0, tools_->checkedId()); }

// Checking one button releases the former one through the exclusive group. No toolPressed is
// emitted, since that signal comes from mouse presses only; a tag without a button changes
// nothing.
void TDesignPanel::SelectTool(int tag)
{
    if (QAbstractButton *b = tools_->button(tag))
        b->setChecked(true);
}

// Only watches the press: the event goes on to the base class, so the button still reacts to it as
// usual.
bool TDesignPanel::eventFilter(QObject *o, QEvent *e)
{
    // The tool's mouse-down: Shift keeps it chosen after one control.
    if (e->type() == QEvent::MouseButtonPress)
        if (auto *b = qobject_cast<QToolButton *>(o))
            emit toolPressed(b->property("Tag").toInt(),
                             static_cast<QMouseEvent *>(e)->modifiers() & Qt::ShiftModifier);
    return QToolBar::eventFilter(o, e);
}

} // namespace tv
