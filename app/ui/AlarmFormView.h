#pragma once
// The alarm window: shows TAlarmForm. Caption "Riasztás", a red read-only
// pane Memo1 with the pop-up item "Bezár", the button "Bezár" (Esc) at the
// bottom right; 210/255 opaque; shown without taking the focus; hidden, never
// closed; its position kept in the ini file.

#include <QCursor>
#include <QWidget>

class QMenu;
class QPushButton;

namespace tv {

class TAlarmForm;
class TAlarmLinesView;

class TAlarmFormView : public QWidget {
    Q_OBJECT
public:
    explicit TAlarmFormView(TAlarmForm *core, QWidget *parent = nullptr);
    TAlarmLinesView *Memo1;
    QPushButton *CloseBtn;
    QMenu *PopupMenu1;

signals:
    void helpRequested(const QString &keyword);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void applyStayOnTop(bool on);
    void savePlacement();
    TAlarmForm *core_;
};

// The designer's drag-copy cursor (an arrow with a plus), drawn here.
QCursor DragCopyCursor();

} // namespace tv
