#pragma once
// The expression builder "Képlet építő" (TExpressionForm): its lists, the
// live evaluation of the edited text against the running variables, the
// texts its double clicks insert, "Vissza", and EditExpression /
// CheckExpression, which every dialog with an expression field uses. The
// window (app/ui/expression_builder) shows it.

#include "common/RowFilter.h"
#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv {

class TDataSet;
class TMainForm;

// The outcome of evaluating an expression text the way the builder and the
// expression edits show it.
struct TExpressionCheck {
    bool Red = false;   // the evaluation failed or reported something
    QString Text;       // the failure text, or "OK: " and the value
    double Value = 0;
};
// `exceptionPrefix` goes before the message of an exception ("" in the
// builder, "Hiba: " in the edits). An empty text is valid (0).
TExpressionCheck EvaluateExpressionText(TMainForm &mf, const QString &text, const QString &exceptionPrefix);
// CheckExpressionEdit's logic: as above with "Hiba: ", and when the text names
// a variable, two blanks and that variable's Info after the value.
TExpressionCheck CheckExpression(TMainForm &mf, const QString &text);

// The variable grid of the builder (VarView): every ValuesSets row with
// the PLC, address space and type as their names, and a filter row.
class TVarViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColID, ColBlock, ColValueName, ColPlc, ColFCode, ColWordNo, ColBitNo, ColTypeI, ColScale, ColCount };
    explicit TVarViewModel(QObject *parent = nullptr);
    static QString ColumnField(int column);   // "ID", "Block", ...

    // Reads the rows of Dm->ValuesSetsT again (and again whenever rows are
    // added or removed there).
    void Reload();
    // The filter row: a column's text keeps the rows whose cell contains it
    // (case-blind). Kept in the ini file between runs.
    void SetFilter(int column, const QString &text);
    QString Filter(int column) const { return filter_.Text(column); }
    void LoadFilters();
    void SaveFilters() const;

    QString Block(int row) const;
    QString ValueName(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    void applyFilters();
    void follow(TDataSet *ds);
    QMetaObject::Connection followed_;
    QPointer<TDataSet> source_;
    QList<QStringList> all_;     // cells per row, in table order
    QList<int> shown_;           // rows of all_ passing the filters
    TRowFilter filter_{ColCount, TRowFilter::Rule::Contains};
};

class TExpressionForm {
public:
    explicit TExpressionForm(TMainForm &mf);

    QString FieldName;
    bool OnlyOne = false;
    QString Text;           // Edit1
    bool Red = false;       // Edit1's font
    QString ErrLine;        // the text under Edit1
    QStringList SysVars;
    static const QStringList &Operators();
    static const QStringList &FuncList();
    TVarViewModel VarView;
    TMainForm &Main() const { return mf_; }

    // The operator and function lists and their labels are enabled.
    bool ListsEnabled() const { return !OnlyOne; }
    // Before showing: evaluates, rebuilds the PLC error names and the PLC
    // error and life-sign entries of SysVars.
    void FormShow();
    void Edit1Change(const QString &text);
    // What a double click inserts at the caret; empty: nothing.
    QString OperatorText(const QString &item) const;
    QString FunctionText(const QString &item) const;
    static QString VariableText(const QString &block, const QString &name);
    // "Vissza": the text without its last token.
    static QString Vissza(const QString &text);
    // "Új változó".
    void NewVariableClick();
    // Closing (OK or not): a red, non-empty text starts the new-variable command.
    void FormClose();

private:
    TMainForm &mf_;
};

// The one builder, made at its first use and kept while its main window lives.
TExpressionForm &ExpressionFormInstance(TMainForm &mf);
// The window layer's way to show it: without waiting, `closed(true)` after
// "OKÉ", `closed(false)` otherwise; set once at start-up. Without it the
// builder cannot open.
void SetExpressionFormShow(std::function<void(TExpressionForm &, std::function<void(bool ok)> closed)> show);

// Opens the builder on a text; `done(ok, text)` runs once when it closes (at
// once with false when it cannot open, e.g. while it is already open).
void EditExpressionText(const QString &text, bool OnlyOne, std::function<void(bool ok, const QString &text)> done,
                        const QString &FieldName = {});

// Edits a field's text of a dataset's current record in the builder; on OK
// the dataset goes into edit (unless editing or inserting) and the field takes
// the text, nothing is posted. `done(ok)` runs once when the builder closes
// (false at once when it cannot open); every failure is swallowed (false).
void EditExpression(TDataSet *Dataset, const QString &FieldName, bool OnlyOne,
                    std::function<void(bool ok)> done = {});

} // namespace tv
