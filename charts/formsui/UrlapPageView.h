#pragma once
// The form page "Űrlap" of the settings: the definitions (grid UrlapView)
// and items (grid UrlapListView) of the data module, bound by the main
// window's grid bindings, and the page's eleven buttons.

#include <QWidget>

class QTableView;
class QToolButton;

namespace tv {

class TUrlapPageView : public QWidget {
    Q_OBJECT
public:
    explicit TUrlapPageView(QWidget *parent = nullptr);
    QTableView *UrlapView, *UrlapListView;
    QToolButton *UrlapNewBtn, *UrlapModBtn, *UrlapDelBtn, *UrlapListNewBtn, *UrlapListModBtn, *UrlapListDelBtn,
        *ToolButton11, *ToolButton12, *PrintUrlap1Btn, *PrintUrlap2Btn, *ToolButton3;
};

} // namespace tv
