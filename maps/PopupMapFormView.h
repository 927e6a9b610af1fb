#pragma once
// The pop-up window of a map or a one-variable chart: a top-level window
// that stays on top, its page container Box and the save button of its place.

#include "maps/runtime/PopupMaps.h"
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace tv {

class TKvScrollBox;

class TPopupMapFormView : public QWidget, public TPopupWindow {
    Q_OBJECT
public:
    TPopupMapFormView(TPopupMaps &popups, std::unique_ptr<TPopupMapForm> logic);
    ~TPopupMapFormView() override;

    TPopupMapForm &Logic() { return *logic_; }
    TKvScrollBox *Box;
    QToolButton *SavePosBtn;
    QPointer<QWidget> Chart;   // a pop-up chart's chart control
    void SavePosBtnClick();

    // TPopupWindow
    QRect Place() const override;
    QSize OuterSize() const override;
    void Move(int left, int top) override;
    void ResizeClient(int width, int height) override;
    void ResizeOuter(int width, int height) override;
    QString Caption() const override { return windowTitle(); }
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    void SetColor(TColor color) override;
    void SetNoCloseLook(bool noClose) override;
    void SetSavePosVisible(bool visible) override;
    void GrowSaveButton() override;
    void ShowWindow() override;
    void Raise() override;
    void CloseWindow() override;
    void Free() override;
    QObject *WindowObject() override { return this; }
    bool ChartInterval(double &interval) const override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void placeSaveButton();
    TPopupMaps &popups_;
    std::weak_ptr<int> popupsLife_;
    std::unique_ptr<TPopupMapForm> logic_;
    bool programClose_ = false;
    QSize saveBtnSize_{22, 22};
    QSize pendingOuter_;   // an outer size asked before the frame was known
};

} // namespace tv
