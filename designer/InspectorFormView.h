#pragma once
// "Tulajdonságok": the property inspector's own grid. One line per row of
// TInspectorForm, a caption and an editor each; texts apply when their
// editor commits (Enter or leaving it), lists and check boxes at once.

#include "designer/actions/Inspector.h"
#include <QHash>
#include <QPointer>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace tv {

class TMainForm;

class TInspectorFormView : public QWidget {
    Q_OBJECT
public:
    TInspectorFormView(TMainForm *core, TInspectorForm &logic, QWidget *parent = nullptr);
    ~TInspectorFormView() override;

    QTreeWidget *Inspector;
    // The line and the editor of a row by its name (InspectorWidth ...).
    QTreeWidgetItem *Item(const QString &rowName) const;
    QWidget *Editor(const QString &rowName) const;
    // Reads the rows' visibility, captions and the bound values again.
    void Reload();
    // Released when the window closes (InspectorOnBtn).
    std::function<void()> OnClosed;
    std::function<void(const QString &keyword)> Help;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *makeEditor(int row);
    void fillLists();
    void apply(int row, const Variant &value);
    QPointer<TMainForm> core_;
    TInspectorForm &logic_;
    QHash<QString, QTreeWidgetItem *> items_;
    QHash<QString, QWidget *> editors_;
    bool loading_ = false;
};

} // namespace tv
