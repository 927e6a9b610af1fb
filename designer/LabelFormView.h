#pragma once
// TLabelFormView: the text dialog "Szöveges változó adatai" (logic:
// TLabelForm). "Működés" chooses the settings page beneath; the tab list of
// a page control is edited in a grid and written into Caption and Files on
// OK.

#include "designer/PropertyFrame.h"
#include "designer/runtime/LabelForm.h"

class QStackedWidget;
class QTableWidget;

namespace tv {

class TLabelFormView : public TPropertyFrame {
    Q_OBJECT
public:
    explicit TLabelFormView(const TPropertyDialogContext &ctx);

    QTabWidget *TabsW = nullptr;
    QStackedWidget *Pages = nullptr;
    QWidget *Page(TLabelForm::TPage page) const { return pages_.value(int(page)); }
    TLabelForm::TPage CurrentPage() const;
    QLabel *VariableResult = nullptr;   // beneath "Változó" of the variable text
    QTableWidget *TabGrid = nullptr;    // "Caption", "Bitmap"
    QPushButton *TabAddBtn = nullptr, *TabDeleteBtn = nullptr, *TabPictureBtn = nullptr;
    QPushButton *PdfBrowseBtn = nullptr;   // "Tallóz"
    QComboBox *ClockFormatCombo = nullptr;
    QList<TTabRow> Tabs() const { return tabs_; }

    void TabAddBtnClick();
    void TabDeleteBtnClick();
    void TabPictureBtnClick();
    void PdfBrowseBtnClick();

    void BeforeUjValues() override;
    QList<QLineEdit *> UjValueEdits() override;

protected:
    void Showing() override;

private:
    QWidget *page(TLabelForm::TPage p, QWidget *parent);
    QWidget *field(const TFieldSpec &spec, QFormLayout *form);
    void selectPage();
    void fillTabGrid(int current);
    void wireVariableEdit(const QString &editor, QLabel *label);
    QHash<int, QWidget *> pages_;
    QList<TTabRow> tabs_;
    bool filling_ = false;
};

void RegisterLabelDialog();

} // namespace tv
