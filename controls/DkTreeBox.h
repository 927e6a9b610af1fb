#pragma once
// A one-line box whose drop-down part is a tree: choosing a node shows its
// text in the box and fires OnCloseUp. The tree is a tool window shown
// without taking the activation from the main window.

#include <QTreeWidget>
#include <QWidget>
#include <functional>

namespace tv {

class TdkTreeBox;

class TdkListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TdkListView(TdkTreeBox *edit);
    TdkTreeBox *FEdit;

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

class TdkTreeBox : public QWidget {
    Q_OBJECT
public:
    explicit TdkTreeBox(QWidget *parent = nullptr);
    ~TdkTreeBox() override;

    TdkListView *PopupList() const { return FPopupList; }
    QTreeWidget *Items() const { return FPopupList; }
    bool ListVisible() const { return FListVisible; }
    QString Text() const { return FText; }
    void SetText(const QString &t) { FText = t; }            // shown at the next paint
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment a) { FAlignment = a; }  // likewise
    int ListHeight() const { return listHeight_; }
    void SetListHeight(int h) { listHeight_ = h; }
    // A box parked outside the window takes no focus (Tab skips it).
    void SetParked(bool parked);

    virtual void DropDown();
    virtual void CloseUp(bool accept);
    // Selects a node and shows its text without opening the tree or firing
    // OnCloseUp.
    void SelectNode(QTreeWidgetItem *item);

    std::function<void()> OnDropDown, OnCloseUp;

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void toggle();
    TdkListView *FPopupList;
    bool FListVisible = false;
    QString FText;
    int FButtonWidth;
    bool FPressed = false;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    int listHeight_ = 200;
};

} // namespace tv
