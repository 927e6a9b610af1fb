#pragma once
// DesignPanel: the designer's tool bar (hidden outside designer mode). Every
// button carries its name, hint and tag; the owner connects the clicks. The
// six toggles keep their states in the ini file between runs.

#include <QHash>
#include <QToolBar>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

namespace tv {

class TDesignPanel : public QToolBar {
    Q_OBJECT
public:
    explicit TDesignPanel(QWidget *parent = nullptr);

    // A button by its name (nullptr when there is none).
    QToolButton *Button(const QString &name) const { return buttons_.value(name); }
    QList<QToolButton *> Buttons() const;
    // The twenty alignment buttons in their order on the bar.
    QStringList AlignmentButtons() const;
    // Toggle states: read at construction, written on every change.
    static constexpr const char *IniSection = "DesignPanel";
    bool Down(const QString &name) const;
    void SetDown(const QString &name, bool down);
    // The tool chosen: toolSelectBtn down gives 0, else the tool's tag 1..8.
    int ToolTag() const;
    void SelectTool(int tag);   // 0: the selection button

    QToolButton *toolSelectBtn = nullptr;
    QToolButton *GridVisibleBtn = nullptr, *SnapToGridBtn = nullptr, *SelectOption = nullptr;
    QToolButton *InfoViewBtn = nullptr, *InfoViewBtn2 = nullptr, *InspectorOnBtn = nullptr;
    QToolButton *UndoBtn = nullptr, *RedoBtn = nullptr, *ReDrawBtn = nullptr, *VarFormBtn = nullptr;
    QToolButton *InfoWhereBtn = nullptr, *DesignStopBtn = nullptr;

signals:
    // A tool button pressed (its tag, Shift held).
    void toolPressed(int tag, bool shift);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QToolButton *add(const QString &name, const QString &text, const QString &hint, int tag = 0,
                     bool checkable = false);
    QHash<QString, QToolButton *> buttons_;
    QStringList order_, alignment_;
    QButtonGroup *tools_ = nullptr;
};

} // namespace tv
