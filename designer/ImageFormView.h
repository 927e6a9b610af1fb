#pragma once
// TImageFormView: the image dialog "Kép tulajdonságok" (logic: TImageForm).
// The picture list is edited in a grid with the current row's picture
// previewed beside it; "Átlátszó szín klikk" samples the previewed image.
// A file added again replaces its stored copy in the picture library and
// leaves the cache only when the dialog closes with OK.

#include "designer/PropertyFrame.h"
#include "designer/runtime/ImageForm.h"
#include <QImage>

class QTableWidget;

namespace tv {

class TImageFormView : public TPropertyFrame {
    Q_OBJECT
public:
    explicit TImageFormView(const TPropertyDialogContext &ctx);

    QTableWidget *Grid = nullptr;    // "Image", "TransparentColor"
    QLabel *Preview = nullptr;       // the current row's picture, or a text
    QPushButton *AddBtn = nullptr;   // "Hozzáad"
    QPushButton *DeleteBtn = nullptr;
    QPushButton *PickBtn = nullptr;  // "Átlátszó szín klikk"
    QPushButton *ClearBtn = nullptr; // "Törlés"
    QList<TImageRow> Rows() const { return rows_; }
    bool Picking() const { return picking_; }
    // The image the preview shows (null when none).
    QImage PreviewImage() const { return shown_; }

    void AddBtnClick();
    void DeleteBtnClick();
    void PickBtnClick();
    void ClearBtnClick();

    QList<QLineEdit *> UjValueEdits() override;
    bool OkWork() override;

protected:
    void Showing() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fillGrid(int current);
    void showPicture();
    int currentRow() const;
    QList<TImageRow> rows_;
    QStringList readAgain_;   // files whose stored copies OK replaces
    QImage shown_;
    bool picking_ = false;
    bool filling_ = false;
};

void RegisterImageDialog();

} // namespace tv
