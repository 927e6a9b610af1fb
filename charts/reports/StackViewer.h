#pragma once
// The stack page ("Verem"): its record buttons, and the viewer that shows
// the rows of a stack's key range in "Verem adatok" (TStackForm) with that
// window's Excel export.

#include "database/dataset/FieldDef.h"
#include <QList>
#include <QString>
#include <memory>

namespace tv {

class TDataSet;
class TMainForm;
class TSqlQuery;

// "Verem adatok": the viewer's rows (fields id, KeyValue, Value0..Value9,
// Idopont; the hidden ones not visible) and the key range they came from.
class TStackForm {
public:
    TStackForm(std::unique_ptr<TSqlQuery> rows, int stackId, const QString &startKey, const QString &endKey);
    ~TStackForm();
    TDataSet *Rows() const;
    int StackID() const { return stackId_; }
    static QString Caption() { return QStringLiteral("Verem adatok"); }
    // "Excel": the save dialog from StackExportFileName, then the visible
    // columns of every row as xlsx (the folder made when missing). True when
    // written; a failure goes to the error line.
    bool BitBtn1Click();

private:
    std::unique_ptr<TSqlQuery> rows_;
    int stackId_;
    QString startKey_, endKey_;
};

// The stack viewer's statements: the key range (bounds bound as numbers)
// and all rows; `shown` is the text reported with an error (the bounds
// written with ".").
QString StackRangeSql(int stackId);
QString StackRangeShownSql(int stackId, const QString &start, const QString &end);
QString StackAllSql(int stackId);
// The viewer's fields in the grid's order (id, KeyValue, Value0..Value9,
// Idopont); Value1..Value9 visible only where the level (its current row)
// names a variable for them.
QList<FieldDef> StackViewFields(TDataSet *level);

class TStackPage {
public:
    explicit TStackPage(TMainForm &mf) : mf_(mf) {}
    // The record buttons: "Új verem tároló", "Javít", "Töröl" of the stack,
    // "Verem szint hozzáadás", "Javít", "Töröl" of its level.
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn10Click();
    void BitBtn16Click();
    void BitBtn11Click();
    // "Teszt fájl": the key range edited, queried and shown.
    void BitBtn5Click();

private:
    TMainForm &mf_;
};

} // namespace tv
