/*
 * A dialog for building an expression by typing or by double clicking variables, operators and
 * functions, while TExpressionForm checks each change of the text. One dialog is kept and bound to
 * the logic object of each opening; InstallExpressionBuilder registers the steps for this, from
 * Bind through FormShow to open, and the result returns through a callback. The last two functions
 * give the same red marking to plain line edits outside the dialog.
 */
#include "app/ui/expression_builder/ExpressionFormView.h"
#include "app/core/MainForm.h"
#include "controls/FilterRow.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tv {

namespace {
const QColor Red(255, 0, 0);

void SetTextColour(QWidget *w, QPalette::ColorRole role, bool red)
{
    QPalette p = w->palette();
    // The normal colour comes from the application's palette, since the widget's own may still
    // hold the red of an earlier call.
    p.setColor(role, red ? Red : QApplication::palette(w).color(role));
    w->setPalette(p);
}

void SetBoldLabel(QLabel *label, const QString &text, bool red)
{
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    SetTextColour(label, QPalette::WindowText, red);
    label->setText(text);
}

// A titled list panel of the given width.
QWidget *ListPanel(QWidget *parent, const QString &title, int width, QLabel *&label, QListWidget *&list,
                   const char *listName)
{
    // Label and list are handed back through the reference parameters, which lets the constructor
    // fill its members directly.
    auto *panel = new QWidget(parent);
    auto *lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(title, panel);
    list = new QListWidget(panel);
    list->setObjectName(QLatin1String(listName));
    lay->addWidget(label);
    lay->addWidget(list, 1);
    panel->resize(width, panel->height());
    return panel;
}
} // namespace

TExpressionFormView::TExpressionFormView(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExpressionForm"));
    setWindowTitle(QStringLiteral("Képlet építő"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto *lay = new QVBoxLayout(this);

    auto *top = new QWidget(this);
    top->setFixedHeight(105);
    auto *topLay = new QHBoxLayout(top);
    topLay->setContentsMargins(0, 0, 0, 0);
    auto *editCol = new QVBoxLayout;
    Edit1 = new QPlainTextEdit(top);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(400);
    Edit1->resize(854, 81);
    ErrLine = new QLabel(top);
    ErrLine->setObjectName(QStringLiteral("ErrLine"));
    editCol->addWidget(Edit1, 1);
    editCol->addWidget(ErrLine);
    topLay->addLayout(editCol, 1);
    auto *btnCol = new QVBoxLayout;
    cyBitBtn1 = new QPushButton(QStringLiteral("OKÉ"), top);
    cyBitBtn1->setObjectName(QStringLiteral("cyBitBtn1"));
    cyBitBtn4 = new QPushButton(QStringLiteral("Vissza"), top);
    cyBitBtn4->setObjectName(QStringLiteral("cyBitBtn4"));
    // Vissza is the default button, so Enter pressed in one of the lists does not accept the
    // dialog.
    cyBitBtn4->setDefault(true);
    cyBitBtn3 = new QPushButton(QStringLiteral("Új változó"), top);
    cyBitBtn3->setObjectName(QStringLiteral("cyBitBtn3"));
    btnCol->addWidget(cyBitBtn1);
    btnCol->addWidget(cyBitBtn4);
    btnCol->addWidget(cyBitBtn3);
    topLay->addLayout(btnCol);
    lay->addWidget(top);

    auto *split = new QSplitter(Qt::Horizontal, this);
    QLabel *sysLabel = nullptr;
    split->addWidget(ListPanel(split, QStringLiteral("Rendszer változók"), 104, sysLabel, SysVars, "SysVars"));
    split->addWidget(ListPanel(split, QStringLiteral("Műveletek"), 113, OperatorsLabel, Operators, "Operators"));
    OperatorsLabel->setObjectName(QStringLiteral("OperatorsLabel"));
    auto *grid = new QWidget(split);
    grid->setObjectName(QStringLiteral("VarGrid"));
    auto *gridLay = new QVBoxLayout(grid);
    gridLay->setContentsMargins(0, 0, 0, 0);
    gridLay->setSpacing(0);
    VarView = new QTableView(grid);
    VarView->setObjectName(QStringLiteral("VarView"));
    VarView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VarView->setSelectionBehavior(QAbstractItemView::SelectRows);
    VarView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The names cover every model column, the hidden ID too, so a filter's position equals its
    // column number and SetFilter needs no conversion.
    QStringList names;
    for (int c = 0; c < TVarViewModel::ColCount; ++c)
        names << TVarViewModel::ColumnField(c);
    FilterRow = new TFilterRow(VarView, names, grid);
    connect(FilterRow, &TFilterRow::TextChanged, this, [this](int c, const QString &t) {
        if (logic_)
            logic_->VarView.SetFilter(c, t);
    });
    gridLay->addWidget(FilterRow);
    gridLay->addWidget(VarView, 1);
    split->addWidget(grid);
    split->addWidget(ListPanel(split, QStringLiteral("Függvények"), 203, FunctionsLabel, FuncList, "FuncList"));
    FunctionsLabel->setObjectName(QStringLiteral("FunctionsLabel"));
    // Extra width goes to panel 2, the variable grid. The starting sizes 104, 113, 547 and 203 add
    // up to 967, the dialog's width below.
    split->setStretchFactor(2, 1);
    split->setSizes({104, 113, 547, 203});
    lay->addWidget(split, 1);

    for (const QString &s : TExpressionForm::Operators())
        Operators->addItem(s);
    for (const QString &s : TExpressionForm::FuncList())
        FuncList->addItem(s);

    resize(967, 554);
    // Centres the dialog on the free area of the primary screen. With a free area of 1920 by 1040
    // at the origin, centre 959,519 less the dialog's 483,276 puts the corner at 476,243.
    if (const QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    connect(Edit1, &QPlainTextEdit::textChanged, this, &TExpressionFormView::textChanged);
    // System variables go in as listed, while operators and functions are first turned into their
    // text by the logic.
    connect(SysVars, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) { insertText(i->text()); });
    connect(Operators, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) {
        if (logic_)
            insertText(logic_->OperatorText(i->text()));
    });
    connect(FuncList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) {
        if (logic_)
            insertText(logic_->FunctionText(i->text()));
    });
    connect(VarView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &ix) {
        if (!logic_ || !ix.isValid())
            return;
        // With OnlyOne set, the chosen variable replaces the whole expression instead of joining
        // it.
        insertText(TExpressionForm::VariableText(logic_->VarView.Block(ix.row()), logic_->VarView.ValueName(ix.row())),
                   logic_->OnlyOne);
    });
    connect(cyBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cyBitBtn4, &QPushButton::clicked, this, [this] {
        // Setting the text raises textChanged, so the shortened expression is checked again. It
        // also puts the cursor at the start, hence the move to the end.
        Edit1->setPlainText(TExpressionForm::Vissza(Edit1->toPlainText()));
        Edit1->moveCursor(QTextCursor::End);
    });
    connect(cyBitBtn3, &QPushButton::clicked, this, [this] {
        if (logic_)
            logic_->NewVariableClick();
    });
}

// Only the address of the form is kept, so the form must live as long as the dialog may still call
// it.
void TExpressionFormView::Bind(TExpressionForm &form)
{
    logic_ = &form;
    // Each form brings its own variable model, and the hidden column and the widths are set again
    // for it. Binding the same form twice keeps widths the user has changed.
    if (VarView->model() != &form.VarView) {
        VarView->setModel(&form.VarView);
        VarView->setColumnHidden(TVarViewModel::ColID, true);
        // One width for each column, starting with the hidden ID. A column added to the model
        // without a number here would get width 0.
        const int widths[TVarViewModel::ColCount] = {0, 85, 174, 54, 37, 33, 33, 31, 60};
        for (int c = 1; c < TVarViewModel::ColCount; ++c)
            VarView->setColumnWidth(c, widths[c]);
    }
    for (int c = 0; c < FilterRow->Count(); ++c)
        FilterRow->SetText(c, form.VarView.Filter(c));
    // Keeps Edit1Change from running before the opening step has called FormShow; that step sets
    // the colours itself afterwards.
    const QSignalBlocker b(Edit1);
    Edit1->setPlainText(form.Text);
}

void TExpressionFormView::textChanged()
{
    if (!logic_)
        return;
    // Must come first, because Red and ErrLine are read from the logic right after and have to
    // belong to this text.
    logic_->Edit1Change(Edit1->toPlainText());
    SetTextColour(Edit1, QPalette::Text, logic_->Red);
    SetBoldLabel(ErrLine, logic_->ErrLine, logic_->Red);
}

void TExpressionFormView::insertText(const QString &text, bool replaceAll)
{
    if (text.isEmpty())
        return;
    // Works on a copy of the cursor. With "b" selected in "a+b", inserting "x" gives "a+xb". As
    // opening selects the whole text, a double click right after it inserts at the start.
    QTextCursor c = Edit1->textCursor();
    if (replaceAll)
        c.select(QTextCursor::Document);
    else
        c.setPosition(c.selectionStart());   // the selection is dropped, not replaced
    c.insertText(text);
    // Puts the caret behind the inserted text and returns the focus, so that typing can go on from
    // there.
    Edit1->setTextCursor(c);
    Edit1->setFocus();
}

void TExpressionFormView::done(int r)
{
    // An editor's pending text is already in Edit1; the close's own step.
    if (logic_) {
        // Accepting, cancelling and closing the window all pass through done, so the form receives
        // the text even on a cancel. It has to happen before the base call, which emits finished
        // and so runs the caller's callback.
        logic_->Edit1Change(Edit1->toPlainText());
        logic_->FormClose();
    }
    QDialog::done(r);
}

TExpressionFormView *ExpressionFormView()
{
    // The pointer turns null when the dialog is deleted, and the next call then makes a new one.
    // The dialog has no parent, so its deletion is requested when the application quits.
    static QPointer<TExpressionFormView> view;
    if (!view) {
        view = new TExpressionFormView;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, view.data(), &QObject::deleteLater);
    }
    return view;
}

void InstallExpressionBuilder()
{
    SetExpressionFormShow([](TExpressionForm &form, std::function<void(bool)> closed) {
        TExpressionFormView *v = ExpressionFormView();
        v->Bind(form);
        // The system variables, the enabled state and the colours below are all read after this
        // call.
        form.FormShow();
        v->SysVars->clear();
        v->SysVars->addItems(form.SysVars);
        for (QWidget *w : {static_cast<QWidget *>(v->Operators), static_cast<QWidget *>(v->OperatorsLabel),
                           static_cast<QWidget *>(v->FuncList), static_cast<QWidget *>(v->FunctionsLabel)})
            w->setEnabled(form.ListsEnabled());
        SetTextColour(v->Edit1, QPalette::Text, form.Red);
        SetBoldLabel(v->ErrLine, form.ErrLine, form.Red);
        v->Edit1->setFocus();
        v->Edit1->selectAll();
        // The dialog is reused, so the handler must remove itself or it would run again at the
        // next closing. The shared handle lets the lambda reach a connection that exists only once
        // connect has returned.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(v, &QDialog::finished, v, [once, closed = std::move(closed)](int r) {
            QObject::disconnect(*once);
            if (closed)
                closed(r == QDialog::Accepted);
        });
        // Returns at once; the outcome arrives later through closed.
        v->open();
    });
}

// Returns true when the expression is marked red, not when it is in order. Without an edit or
// MainForm nothing is checked and the answer is false.
bool CheckExpressionEdit(QLineEdit *edit, QLabel *label)
{
    if (!edit || !MainForm)
        return false;
    const TExpressionCheck c = CheckExpression(*MainForm, edit->text());
    SetTextColour(edit, QPalette::Text, c.Red);
    // Stored on the widget so that ExpressionEditRed can answer without checking the text again.
    edit->setProperty("expressionRed", c.Red);
    if (label)
        SetBoldLabel(label, c.Text, c.Red);
    return c.Red;
}

// A null edit, or one that was never checked and so lacks the property, counts as not red.
bool ExpressionEditRed(const QLineEdit *edit) { return edit && edit->property("expressionRed").toBool(); }

} // namespace tv
