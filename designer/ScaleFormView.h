#pragma once
// What the bar graph and gauge dialogs share on top of the frame: the
// general and colour tabs' common editors, the read-only switch with
// "Jogok", the value's result label, the copy of the value after typing,
// the check of every expression on showing, and on OK the question for a
// writable control whose value is no plain variable (asked before the
// new-variable commands; Yes keeps the dialog open).

#include "designer/PropertyFrame.h"

class QFormLayout;
class QGridLayout;

namespace tv {

class TScaleFormView : public TPropertyFrame {
    Q_OBJECT
public:
    TScaleFormView(const TPropertyDialogContext &ctx, const QString &className, const QString &caption,
                   const QList<TFieldSpec> &fields);

    QTabWidget *TabsW = nullptr;
    QWidget *General = nullptr;   // "Általános"
    QWidget *Colors = nullptr;    // "Színek"
    QLabel *ValueResult = nullptr;
    QList<QLineEdit *> UjValueEdits() override;
    void BeforeUjValues() override;
    bool OkWork() override { return !keepOpen_; }

protected:
    // The editor of the field row named `editor`, placed in `form`.
    QWidget *Add(const QString &editor, QFormLayout *form);
    // The editor alone (an expression edit with its button).
    QWidget *Place(const QString &editor, QWidget *parent);
    // The "Szektorok" box: colours with the four limits between (`between`)
    // or beside (the gauge: the limit of the sector above each colour).
    QWidget *SectorBox(QWidget *parent, const QString &title, bool between);
    // A titled box of the named editors, in order.
    QWidget *Group(const QString &title, QWidget *parent, std::initializer_list<const char *> editors);
    // "Szín animáció": the schema picker, "Kifejezés", "Minimum", "Maximum".
    QWidget *AnimationGroup(QWidget *parent);
    // "Csak olvasható", the "Ugrás" editor with "Jogok" in its place for a
    // writable control, "Súgó" and "Minden oldalra".
    void AddAccessRows(QFormLayout *form, QWidget *parent);
    void ApplyReadOnly();
    // A Boolean column, or a text column read as the figures read it.
    bool RowFlag(const QString &column) const;
    // The value's result label while typing and the copy after it; called
    // once the value edit exists.
    void WireValueEdit();
    void Showing() override;
    // Called whenever the row changed (editors, presets, the builder).
    virtual void RowChanged() {}
    const QList<TFieldSpec> &fields_;

private:
    QWidget *rights_ = nullptr;
    bool keepOpen_ = false;
    bool valueTyped_ = false;
};

} // namespace tv
