#pragma once
// TCheckboxEx: an owner-drawn check box whose box is filled with a settable
// colour when checked and marked with a character or a drawn cross, up to
// the full control height. OnClick fires for operator clicks only (mouse or
// space bar) and sees the state before the toggle; code setting Checked
// fires nothing. TBlinkCheckBox and TBlinkRadioGroup blink by hiding and
// showing themselves.

#include "common/DelphiFmt.h"
#include <QGroupBox>
#include <QStringList>
#include <QWidget>
#include <functional>

class QRadioButton;
class QGridLayout;

namespace tv {

class TBlinkTimer;
enum TCrossType { ctChar, ctGDI };

class TCheckboxEx : public QWidget {
    Q_OBJECT
public:
    explicit TCheckboxEx(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    int Padding() const { return FPadding; }
    void SetPadding(int v);
    QChar CheckChar() const { return FCheckChar; }
    void SetCheckChar(QChar v);
    TCrossType CrossType() const { return FCrossType; }
    void SetCrossType(int v);
    TColor CheckColor() const { return FCheckColor; }
    void SetCheckColor(TColor v);
    bool FullSizeCheck() const { return FFullSizeCheck; }
    void SetFullSizeCheck(bool v);
    const QFont &CheckFont() const { return FCheckFont; }
    void SetCheckFont(const QFont &f);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor v);
    QRect CheckRect() const { return FCheckRect; }
    QRect TextRect() const { return FTextRect; }
    int HoverState() const { return FHoverState; }
    // Paints since creation (a change of a hidden mark repaints nothing).
    int Paints() const { return paints_; }

    std::function<void(QObject *)> OnClick;
    std::function<void(QObject *)> OnDblClick;

    // The operator's click: OnClick, then the toggle and the focus.
    void Click();
    void CalcLayout();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void UpdateHoverState();

    QString FCaption;
    bool FChecked = false;
    int FPadding = 3;
    int FCheckWidth = 0, FCheckHeight = 0;
    QRect FCheckRect, FTextRect;
    int FHoverState = 1;
    QFont FCheckFont;
    QChar FCheckChar = QChar(0x2718);
    bool FMouseHover = false;
    bool mouseHeld_ = false, spaceHeld_ = false;
    TCrossType FCrossType = ctGDI;
    TColor FCheckColor = 0x00FF00;
    bool FFullSizeCheck = false;
    TColor FColor = TColor(0xFF00000Fu);
    TColor FFontColor = 0;
    int paints_ = 0;
};

class TBlinkCheckBox : public TCheckboxEx {
    Q_OBJECT
public:
    explicit TBlinkCheckBox(QWidget *parent = nullptr);
    int Blinking() const;
    void SetBlinking(int v);
    bool GetTimerRunning() const;
    int TimerInterval() const;
    virtual void TimerEvent();

private:
    TBlinkTimer *timer_;
};

class TBlinkRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TBlinkRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return FItems; }
    void SetItems(const QStringList &v);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int v);   // from code: fires nothing
    int Columns() const { return FColumns; }
    void SetColumns(int v);
    QRadioButton *Button(int i) const;

    int Blinking() const;
    void SetBlinking(int v);
    bool GetTimerRunning() const;
    int TimerInterval() const;
    virtual void TimerEvent();

    std::function<void(QObject *)> OnClick;
    std::function<void(QObject *)> OnMouseEnter;
    std::function<void(QObject *)> OnMouseLeave;

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void rebuildButtons();

    QStringList FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    QGridLayout *grid_;
    QList<QRadioButton *> buttons_;
    TBlinkTimer *timer_;
};

} // namespace tv
