#pragma once
// State and small helpers of the data module's table rules. The rules live
// in database/tables/Rules*.cpp, one file per group of tables, and are
// attached once when TDm builds its datasets.

#include "common/DelphiFmt.h"
#include "database/dataset/DataSet.h"
#include <QDate>
#include <QSet>
#include <QString>
#include <memory>

namespace tv {

class TDm;
class TConnection;

// What the rules keep between the events of one edit.
struct TRuleState {
    // ValuesSetsT / SavedFieldsT
    QString ValuesSetsOldBlock;        // upper-cased
    QString ValuesSetsOldName;         // upper-cased
    int ValuesSetsOldWordNo = -1;
    int ValuesSetsOldPlcID = -1;
    Variant ValuesSetsOldFCode, ValuesSetsOldTypeI, ValuesSetsOldBitNo, ValuesSetsOldVSize;
    bool ValuesSetsInserting = false;
    // While a bulk insert runs (TDeferNewVariables): the IDs of the rows
    // posted to ValuesSetsT, whose runtime copies follow at its end.
    QList<int> *ValuesSetsDeferred = nullptr;
    Variant ValuesSetsDeletingID;
    // Maps, Controls, charts, forms, caption schemas
    int ControlZOrderCounter = 0;
    TColor MapsLastColor = 0;
    int MapsLastIndex = 0;
    QString MapsOldName;
    int GrafikonLastIndex = 0;
    QString GrafikonOldName;
    int GrafikonLinesLastIndex = 0;
    int UrlapListNextIndex = 0;
    QString CaptionSchemaOldText;
    // Datasets whose edit-conflict recovery runs (no recursion).
    QSet<const TDataSet *> PostErrorBusy;
    // The day the daily compaction check last ran.
    QDate LastCompactCheck;
    // Used places and names of ValuesSets (database/VarNames.cpp).
    std::shared_ptr<struct TValuesSetsIndex> NameIndex;
    // The stored expression texts a rename looks in (ExpressionTexts.cpp).
    std::shared_ptr<struct TExpressionTextCache> ExpressionTexts;
};

// Posts of new ValuesSetsT rows while it lives leave the variable list, the
// mirrors, the log tables and the hints to Finish, which brings them in for
// all the rows at once. Without Finish (a failed step) nothing follows: the
// caller reloads. Inside another one it defers nothing of its own.
class TDeferNewVariables {
public:
    explicit TDeferNewVariables(TDm &dm);
    ~TDeferNewVariables();
    TDeferNewVariables(const TDeferNewVariables &) = delete;
    TDeferNewVariables &operator=(const TDeferNewVariables &) = delete;
    void Finish();

private:
    TDm &dm_;
    QList<int> ids_;
    bool active_ = false;
};

namespace rules {

inline TField *F(const TDataSet &ds, const char *name) { return ds.FieldByName(QString::fromUtf8(name)); }
inline TField *F(const TDataSet *ds, const char *name) { return ds->FieldByName(QString::fromUtf8(name)); }

// The mirror row whose `key` equals the source's: edited when found, else
// appended; same-named fields copied; posted. Throws what the post throws.
void MirrorUpdate(TDataSet &mirror, const TDataSet &source, const char *key = "ID");
// The same for a key the mirror is known not to hold: appended without a search.
void MirrorAppend(TDataSet &mirror, const TDataSet &source, const char *key = "ID");
// Deletes the mirror row with that key when there is one.
void MirrorDelete(TDataSet &mirror, const Variant &id, const char *key = "ID");
// Closes, empties and refills the mirror from every source row, then puts the
// source on its first row.
void MirrorRebuild(TDataSet &mirror, TDataSet &source);
// A mirror update that reports a failure on the error line and rebuilds the
// mirror, so that it never stays stale.
void MirrorUpdateOrRebuild(TDataSet &mirror, TDataSet &source, const char *key = "ID");

// True when another row of `table` (not the one with `exceptId`, unless it
// is null) has that name in `column`, compared without regard to case in any
// script. Names come from the program; the name is bound.
bool NameTaken(TConnection *c, const char *table, const char *column, const QString &name, const Variant &exceptId);

// Runs f with the dataset's record filter switched off (locates and appends
// of a mirror must see every row).
template <class Fn> void Unfiltered(TDataSet &ds, Fn &&f)
{
    const bool was = ds.Filtered();
    if (was)
        ds.SetFiltered(false);
    try {
        f();
    } catch (...) {
        if (was)
            ds.SetFiltered(true);
        throw;
    }
    if (was)
        ds.SetFiltered(true);
}

// Attaches one group of rules.
void AttachValuesSetsRules(TDm &dm);
void AttachMapRules(TDm &dm);
void AttachPlcRules(TDm &dm);
void AttachTelefonRules(TDm &dm);
void AttachOtherRules(TDm &dm);
void AttachPostErrorRule(TDm &dm);

} // namespace rules
} // namespace tv
