/*
 * Looks for duplicate names in a table, keeps mirror datasets in step with their sources, and
 * attaches the rule groups to the data module. A single row reaches a mirror through MirrorUpdate
 * or MirrorAppend, which both end in MirrorStore. When an update throws, MirrorUpdateOrRebuild
 * falls back on refilling the whole mirror. AttachTableRules creates a fresh rule state before it
 * attaches the first group.
 */
#include "database/tables/RuleSupport.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/tables/Rename.h"
#include <QSqlError>
#include <QSqlQuery>

namespace tv {
namespace rules {

bool NameTaken(TConnection *c, const char *table, const char *column, const QString &name, const Variant &exceptId)
{
    QString pattern = CaseBlindLikePattern(name);
    // Without the outer "%" the pattern has to fit the whole column value instead of a part of it.
    // "Ár" becomes "_r", which also selects "Br".
    pattern = pattern.mid(1).chopped(1);
    QSqlQuery q = c->Prepare(QStringLiteral("SELECT ID, ") + QLatin1String(column) + QStringLiteral(" FROM ")
                             + QLatin1String(table) + QStringLiteral(" WHERE ") + QLatin1String(column)
                             + QStringLiteral(" LIKE ?"));
    q.bindValue(0, pattern);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    while (q.next()) {
        // Drops the extra rows the wide pattern let in; this comparison also folds letters outside
        // ASCII.
        if (q.value(1).toString().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (exceptId.isNull() || q.value(0).toLongLong() != exceptId.toInt())
            return true;
    }
    return false;
}

namespace {

// Fills the mirror's new or edited row from the source and posts it.
void MirrorStore(TDataSet &mirror, const TDataSet &source, const QString &k, const Variant &id)
{
    CopyRecordFields(mirror, source);
    // CopyRecordFields leaves an auto-increment key alone.
    if (TField *mk = mirror.FindField(k); mk && mk->Def().isAutoInc())
        mk->SetValue(id);
    mirror.Post();
}

} // namespace

void MirrorUpdate(TDataSet &mirror, const TDataSet &source, const char *key)
{
    const QString k = QString::fromLatin1(key);
    const Variant id = source.FieldByName(k)->Value();
    // Locate leaves the mirror on the found row, which is the row Edit then opens.
    if (mirror.Locate(k, id))
        mirror.Edit();
    else
        mirror.Append();
    MirrorStore(mirror, source, k, id);
}

void MirrorAppend(TDataSet &mirror, const TDataSet &source, const char *key)
{
    const QString k = QString::fromLatin1(key);
    mirror.Append();
    MirrorStore(mirror, source, k, source.FieldByName(k)->Value());
}

void MirrorDelete(TDataSet &mirror, const Variant &id, const char *key)
{
    if (mirror.Locate(QString::fromLatin1(key), id))
        mirror.Delete();
}

void MirrorRebuild(TDataSet &mirror, TDataSet &source)
{
    mirror.Close();
    mirror.EmptyTable();
    mirror.Open();
    mirror.EmptyTable();
    mirror.DisableControls();
    try {
        const TRecordFieldCopy copy(mirror, source);
        // Copies from the source's current row onward without rewinding, so the caller first puts
        // the source on its first row, as MirrorUpdateOrRebuild does.
        for (; !source.Eof(); source.Next()) {
            mirror.Append();
            copy.Copy(mirror, source);
            mirror.Post();
        }
    } catch (...) {
        // Pairs with DisableControls on the failing path too; otherwise the mirror's controls
        // would stay switched off.
        mirror.EnableControls();
        throw;
    }
    mirror.EnableControls();
    source.First();
}

void MirrorUpdateOrRebuild(TDataSet &mirror, TDataSet &source, const char *key)
{
    if (!mirror.Active())
        return;
    try {
        MirrorUpdate(mirror, source, key);
        return;
    } catch (const std::exception &e) {
        // The failed update may have left a half-filled row in edit or insert state; it is dropped
        // before the rebuild closes the mirror.
        if (mirror.State() != DataSetState::Browse)
            mirror.Cancel();
        ErrorInfo(QStringLiteral("Hiba a ") + mirror.Name() + QStringLiteral(" frissítésekor. ") + ExceptionText(e));
    }
    try {
        // MirrorRebuild leaves the source on its first row, so the position is kept here and
        // restored afterwards.
        const TDataSet::Bookmark keep = source.GetBookmark();
        source.First();
        MirrorRebuild(mirror, source);
        source.GotoBookmark(keep);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a ") + mirror.Name() + QStringLiteral(" újraépítésekor. ") + ExceptionText(e));
    }
}

} // namespace rules

void TDm::AttachTableRules()
{
    rules_ = std::make_unique<TRuleState>();
    rules::AttachValuesSetsRules(*this);
    rules::AttachMapRules(*this);
    rules::AttachPlcRules(*this);
    rules::AttachTelefonRules(*this);
    rules::AttachOtherRules(*this);
    rules::AttachPostErrorRule(*this);
}

} // namespace tv
