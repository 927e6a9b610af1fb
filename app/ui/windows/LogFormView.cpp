/*
 * Shows the error dataset in one tab and a log text in another. The grid is bound once in the
 * constructor, while the text is fetched through FormActivate when the window becomes active.
 * core_ supplies the text and decides whether the memo is to be refilled; the window placement is
 * read on construction and written on hiding.
 */
#include "app/core/MainForm.h"
#include "app/ui/DataSetGrid.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "common/FormPlacement.h"
#include "database/dataset/DataSetModel.h"
#include <QEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {
const QString Section = QStringLiteral("TLogForm");
}

TLogFormView::TLogFormView(TMainForm *main, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(TLogForm::Caption());
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    ErrorGrid = DataSetGrid(PageControl, "ErrorGrid");
    ErrorGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without a main form the grid stays without a model, but both tabs are still built.
    if (main) {
        if (!main->WErrorT->Active())
            main->WErrorT->Open();
        static const char *const fields[] = {"Ido", "ErrorStr"};
        TDataSetModel *model = ShowDataSet(ErrorGrid, main->WErrorT);
        // The loop below rearranges only the view: moveSection expects visual positions, hence
        // visualIndex(c), and the model's columns keep their numbers.
        ShowOnlyFields(ErrorGrid, model, fields, 2);
        // time first, then the text
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->DataSet()->Fields(model->FieldIndex(c))->FieldName() == QLatin1String("Ido"))
                ErrorGrid->horizontalHeader()->moveSection(ErrorGrid->horizontalHeader()->visualIndex(c), 0);
    }
    PageControl->addTab(ErrorGrid, QStringLiteral("Aktuális hibák"));
    Memo = new QPlainTextEdit(PageControl);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    PageControl->addTab(Memo, QStringLiteral("Log.txt"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl);
    resize(640, 420);
    if (const QRect r = ReadFormPlacement(Section); r.isValid())
        setGeometry(r);
}

TLogFormView::~TLogFormView() = default;

void TLogFormView::showEvent(QShowEvent *e)
{
    core_.FormShow();
    QDialog::showEvent(e);
    // A window that is already active here may get no further activation change, so the text is
    // loaded now; otherwise changeEvent does it later.
    if (isActiveWindow())
        FormActivate();
}

void TLogFormView::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TLogFormView::hideEvent(QHideEvent *e)
{
    // Closing the dialog hides it too, so the placement is stored here for both cases.
    WriteFormPlacement(Section, geometry());
    QDialog::hideEvent(e);
}

void TLogFormView::FormActivate()
{
    QString text;
    // On false the memo keeps its text and scroll position.
    if (!core_.FormActivate(text))
        return;
    Memo->setPlainText(text);
    // Scrolls to the end of the text; this must follow setPlainText, since the new text sets the
    // range of the scroll bar.
    Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->maximum());
}

} // namespace tv
