/*
 * Turns a workbook sheet into new ValuesSets rows. The form reads the workbook on a worker thread,
 * takes it back in workbookRead, and SetSheet proposes a column mapping that the dialog may change
 * until FormClose hands it to ImportSheet. There TRowChecker converts each non-blank row to typed
 * values or a reason for skipping it, and the accepted rows are then posted inside one TAdminStep
 * under names made unique by TTakenNames. A bad row costs only itself, while a failed store rolls
 * back the whole import.
 */
#include "settings/runtime/ExcelImportForm.h"

#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/VarNames.h"
#include "database/tables/CodeSets.h"
#include "database/tables/RuleSupport.h"
#include "settings/runtime/NewValueForm.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QThread>

namespace tv {

using rules::F;

// The Field and Fixed texts are hash keys in TExcelMapping, and QHash tells upper from lower case:
// Check must ask for the column as "PLCID", although it stores the value under "PlcID". A renamed
// entry here needs the same change in Check and FixedChoices.
const QList<TImportTarget> &ImportTargets()
{
    static const QList<TImportTarget> targets = {
        {QStringLiteral("PLCID"), QStringLiteral("Plc"), QStringLiteral("PlcID"), QStringLiteral("OPlcID")},
        {QStringLiteral("Block"), QStringLiteral("Blokk"), QStringLiteral("Block"), QStringLiteral("OBlock")},
        {QStringLiteral("ValueName"), QStringLiteral("Név"), QStringLiteral("Változónév"), QString()},
        {QStringLiteral("TypeI"), QStringLiteral("Tipus"), QStringLiteral("TypeI"), QStringLiteral("OTypeI")},
        {QStringLiteral("FCode"), QStringLiteral("Címtér"), QStringLiteral("FCode"), QStringLiteral("OFCode")},
        {QStringLiteral("WordNo"), QStringLiteral("Cím"), QStringLiteral("WordNo"), QString()},
        {QStringLiteral("BitNo"), QStringLiteral("Bit"), QStringLiteral("BitNo"), QString()},
        {QStringLiteral("Scale"), QStringLiteral("Skála"), QStringLiteral("Scale"), QStringLiteral("OScale")},
        {QStringLiteral("SaveFlag"), QStringLiteral("Mentés"), QStringLiteral("SaveFlag"), QStringLiteral("OSaveFlag")},
        {QStringLiteral("LongName"), QStringLiteral("Hosszú név"), QStringLiteral("Hosszú név"), QString()},
        {QStringLiteral("Expression"), QStringLiteral("Kifejezés"), QStringLiteral("Expression"), QString()},
        {QStringLiteral("WriteToPlc"), QStringLiteral("Plcbe"), QStringLiteral("WriteToPlc"), QStringLiteral("OWriteToPlc")},
        {QStringLiteral("LifeSign"), QStringLiteral("Életjel"), QStringLiteral("LifeSign"), QString()},
    };
    return targets;
}

// The count covers all skipped rows, the reasons only the first 20: with 25 skipped, the first
// line says 25 and 20 lines follow.
QString TImportReport::Text() const
{
    QString t = QStringLiteral("Importálva: %1 változó, kihagyott sor: %2.").arg(Imported).arg(Skipped.size());
    for (qsizetype i = 0; i < Skipped.size() && i < 20; ++i)
        t += QLatin1Char('\r') + Skipped[i];
    return t;
}

namespace {

// Throws when the query fails, so a database error is not mistaken for an empty PLC list.
QList<std::pair<int, QString>> PlcNames()
{
    QList<std::pair<int, QString>> l;
    QSqlQuery q = Dm->Connection->Prepare(QStringLiteral("SELECT ID, Name FROM Plc ORDER BY ID"));
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("Plc"));
    while (q.next())
        l.append({q.value(0).toInt(), q.value(1).toString()});
    return l;
}

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A lookup table's code of a text; a code number the table knows is taken too
// (String has no text, so the export writes its number).
bool LookupCode(const QString &table, const QString &text, const QList<int> &extraCodes, int &code)
{
    const QString t = text.trimmed();
    // Texts are compared before numbers, so a cell that matches a row's text gets that row's code
    // even when it also reads as a number.
    if (const TLookupTable *lt = FindLookupTable(table))
        for (const TLookupRow &r : lt->rows)
            if (SameText(r.text.trimmed(), t)) {
                code = r.code.toInt();
                return true;
            }
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok)
        return false;
    // LookupText gives nothing for a code without a text, so such codes are accepted only when the
    // caller lists them in extraCodes, as Check does for String.
    if (extraCodes.contains(n) || !LookupText(table, Variant(n)).isEmpty()) {
        code = n;
        return true;
    }
    return false;
}

// Reads the text as a double so that "12.0" passes as 12, while "12.5", empty text and NaN are
// refused. The range is tested before the cast, which keeps the conversion to int from
// overflowing. On failure v is left as it was.
bool IntIn(const QString &text, int lo, int hi, int &v)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);   // "12" and the sheet's "12" of a number cell
    if (!ok || d != std::floor(d) || d < lo || d > hi)
        return false;
    v = int(d);
    return true;
}

// Takes a decimal comma as well as a point: "0,5" gives 0.5. A thousands separator is not
// understood, so "1.234,5" becomes "1.234.5" and is refused, as are infinity and NaN. v is
// overwritten even on failure.
bool NumberOf(const QString &text, double &v)
{
    bool ok = false;
    v = QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(v);
}

// An empty cell means false, not an error; anything outside the listed forms is refused so that a
// stray text never turns into a write flag.
bool BooleanOf(const QString &text, bool &v)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0") || SameText(t, QStringLiteral("False"))) {
        v = false;
        return true;
    }
    if (t == QLatin1String("1") || t == QLatin1String("-1") || SameText(t, QStringLiteral("True"))) {
        v = true;
        return true;
    }
    return false;
}

// A checked row waiting to be stored. The name stays out of Values because it may still get a
// number at storing time; Block is kept in both places, since the numbering is done per block.
struct TRowValues {
    int SheetRow = 0;
    QList<std::pair<QString, Variant>> Values;
    QString Block, Name;
};

// Holds references to the sheet and the mapping, so both must outlive it. The PLC list, column
// positions and field sizes are read once in the constructor, which lets Check test row after row
// without a query of its own for the PLC.
class TRowChecker {
public:
    TRowChecker(const TWorkbookSheet &sheet, const TExcelMapping &m) : sheet_(sheet), m_(m), plcs_(PlcNames())
    {
        // A column name the sheet does not have gives -1. Of two equal headers the first is used.
        for (const TImportTarget &t : ImportTargets())
            col_[t.Field] = sheet.Headers.indexOf(m.Columns.value(t.Field));
        TDataSet &vs = *Dm->ValuesSetsT;
        for (const char *f : {"Block", "ValueName", "LongName"})
            size_[QString::fromLatin1(f)] = F(vs, f)->Def().size;
    }
    // A row of nothing but blanks is passed over by the caller without an entry in the report, so
    // trailing empty lines do not count as errors.
    bool Empty(int row) const
    {
        for (const QString &c : sheet_.Rows[row])
            if (!c.trimmed().isEmpty())
                return false;
        return true;
    }
    // Empty when the row may be stored, else the reason.
    QString Check(int row, TRowValues &out) const;

private:
    QString Text(int row, const QString &field) const { return sheet_.Cell(row, col_.value(field, -1)); }
    Variant Fixed(const char *name) const { return m_.Fixed.value(QString::fromLatin1(name)); }

    const TWorkbookSheet &sheet_;
    const TExcelMapping &m_;
    QList<std::pair<int, QString>> plcs_;
    QHash<QString, qsizetype> col_;
    QHash<QString, int> size_;
};

// Stops at the first problem, leaving `out` partly filled; the caller must drop it unless the
// returned text is empty. A fixed value replaces the cell without being checked against its list,
// so the cell may then hold anything.
QString TRowChecker::Check(int row, TRowValues &out) const
{
    auto put = [&out](const char *f, const Variant &v) { out.Values.append({QString::fromLatin1(f), v}); };
    // PLC
    Variant plc = Fixed("OPlcID");
    if (plc.isNull()) {
        const QString name = Text(row, QStringLiteral("PLCID")).trimmed();
        if (name.isEmpty())
            return QStringLiteral("nincs megadva plc.");
        // All matches are gathered because PLC names may repeat, also when they differ only in
        // case. Taking the first one would tie the variable to an arbitrary PLC, so an ambiguous
        // name is refused.
        QList<int> ids;
        for (const auto &[id, n] : plcs_)
            if (SameText(n, name))
                ids << id;
        if (ids.isEmpty())
            return QStringLiteral("ismeretlen plc: ") + name;
        if (ids.size() > 1)
            return QStringLiteral("több plc is ezen a néven: ") + name;
        plc = Variant(ids.first());
    }
    put("PlcID", plc);
    // names, by the variable dialog's rules
    out.Block = Fixed("OBlock").isNull() ? Text(row, QStringLiteral("Block")) : Fixed("OBlock").toString();
    out.Name = Text(row, QStringLiteral("ValueName"));
    const QString refusal = TNewValueForm::NameRefusal(out.Block, out.Name, false);
    if (!refusal.isEmpty())
        return refusal.trimmed();
    const QString longName = Text(row, QStringLiteral("LongName"));
    // A size of 0 in the field's definition means no limit here. The test comes before storing so
    // that one long text costs its own row and not the transaction.
    for (const auto &[f, v] : {std::pair<QString, QString>{QStringLiteral("Block"), out.Block},
                               {QStringLiteral("ValueName"), out.Name}, {QStringLiteral("LongName"), longName}})
        if (size_.value(f) > 0 && v.size() > size_.value(f))
            return QStringLiteral("túl hosszú szöveg (%1, legfeljebb %2 karakter).").arg(f).arg(size_.value(f));
    put("Block", out.Block);
    // An empty long name is stored as null, not as an empty string; the expression below is
    // treated the same way.
    put("LongName", longName.isEmpty() ? Variant() : Variant(longName));
    // type, address space, period
    int type = 0;
    if (!Fixed("OTypeI").isNull())
        type = Fixed("OTypeI").toInt();
    else if (!LookupCode(QStringLiteral("ValueTypeT"), Text(row, QStringLiteral("TypeI")), {TValueTypeCode::String}, type))
        return QStringLiteral("ismeretlen típus: ") + Text(row, QStringLiteral("TypeI"));
    put("TypeI", type);
    int space = 0;
    if (!Fixed("OFCode").isNull())
        space = Fixed("OFCode").toInt();
    else if (!LookupCode(QStringLiteral("FCodeT"), Text(row, QStringLiteral("FCode")), {}, space))
        return QStringLiteral("ismeretlen címtér: ") + Text(row, QStringLiteral("FCode"));
    put("FCode", space);
    // The period is optional: an empty cell skips the lookup and leaves NotSaved, whereas a filled
    // cell must match the table.
    int period = TSaveFlag::NotSaved;
    const QString periodText = Text(row, QStringLiteral("SaveFlag"));
    if (!Fixed("OSaveFlag").isNull())
        period = Fixed("OSaveFlag").toInt();
    else if (!periodText.trimmed().isEmpty() && !LookupCode(QStringLiteral("SaveFlagT"), periodText, {}, period))
        return QStringLiteral("ismeretlen mentési periódus: ") + periodText;
    put("SaveFlag", period);
    // address
    int word = 0;
    const QString wordText = Text(row, QStringLiteral("WordNo"));
    // The address has no default and no fixed value, so an empty cell refuses the row.
    if (!IntIn(wordText, 0, 65536, word))
        return QStringLiteral("a cím nem 0 és 65536 közötti egész szám: ") + wordText;
    put("WordNo", word);
    const QString bitText = Text(row, QStringLiteral("BitNo"));
    int bit = 0;
    // Bit types need a bit number, and the type sets its upper end: "16" is refused for Bit (0 to
    // 15) but accepted for Bit32 (0 to 31). For other types the cell may be empty, stored as null,
    // yet a filled one must still lie between 0 and 31.
    if (type == TValueTypeCode::Bit || type == TValueTypeCode::Bit32) {
        const int hi = type == TValueTypeCode::Bit ? 15 : 31;
        if (!IntIn(bitText, 0, hi, bit))
            return QStringLiteral("a bit nem 0 és %1 közötti egész szám: ").arg(hi) + bitText;
        put("BitNo", bit);
    } else if (bitText.trimmed().isEmpty()) {
        put("BitNo", Variant());
    } else if (IntIn(bitText, 0, 31, bit)) {
        put("BitNo", bit);
    } else {
        return QStringLiteral("a bit nem 0 és 31 közötti egész szám: ") + bitText;
    }
    // scale, life sign, write
    double scale = 1;
    const QString scaleText = Text(row, QStringLiteral("Scale"));
    // An empty scale is stored as null and not as 1, so "not given" stays distinguishable in the
    // table.
    if (!Fixed("OScale").isNull())
        put("Scale", Fixed("OScale").toDouble());
    else if (scaleText.trimmed().isEmpty())
        put("Scale", Variant());
    else if (NumberOf(scaleText, scale))
        put("Scale", scale);
    else
        return QStringLiteral("a skála nem szám: ") + scaleText;
    const QString lifeText = Text(row, QStringLiteral("LifeSign"));
    int life = 0;
    if (lifeText.trimmed().isEmpty())
        put("LifeSign", Variant());
    else if (IntIn(lifeText, 0, 999, life))
        put("LifeSign", life);
    else
        return QStringLiteral("az életjel nem 0 és 999 közötti egész szám: ") + lifeText;
    bool write = false;
    const QString writeText = Text(row, QStringLiteral("WriteToPlc"));
    if (!Fixed("OWriteToPlc").isNull())
        write = Fixed("OWriteToPlc").toBool();
    else if (!BooleanOf(writeText, write))
        return QStringLiteral("a Plcbe nem logikai érték: ") + writeText;
    put("WriteToPlc", write);
    const QString expression = Text(row, QStringLiteral("Expression"));
    // The expression is copied as it stands; its syntax is not examined in this check.
    put("Expression", expression.isEmpty() ? Variant() : Variant(expression));
    return QString();
}

// The names of the variables, kept while a sheet is stored: the name
// services rebuild their index after every stored row.
class TTakenNames {
public:
    // Runs inside the open step, so a failed query throws into the import's catch block and rolls
    // the step back.
    TTakenNames()
    {
        QSqlQuery q = Dm->Connection->Prepare(QStringLiteral("SELECT Block, ValueName FROM ValuesSets"));
        if (!q.exec())
            throw EDatabaseError(QStringLiteral("ValuesSets"));
        while (q.next())
            names_.insert(Key(q.value(0).toString(), q.value(1).toString()));
    }
    // The name itself when free, else as UniqueValueName numbers it; taken from now on.
    QString Unique(const QString &block, const QString &name)
    {
        // Traced with "Pump7" taken: the stem is "Pump" and the number 7, so "Pump8" is tried,
        // then "Pump9", until one is free. A name without a trailing number, or with one too large
        // for qint64, keeps its whole text and counts from 2: "Pump" becomes "Pump2".
        QString result = name;
        if (names_.contains(Key(block, name))) {
            QString stem;
            bool ok = false;
            const qint64 n = TrailingNumber(name, &stem).toLongLong(&ok);
            qint64 next = ok ? n + 1 : 2;
            const QString base = ok ? stem : name;
            do
                result = base + QString::number(next++);
            while (names_.contains(Key(block, result)));
        }
        // Recording the result at once makes later rows see it: two rows named "Temp" in one block
        // end as "Temp" and "Temp2".
        names_.insert(Key(block, result));
        return result;
    }

private:
    static QString Key(const QString &block, const QString &name)
    {
        // Case folding makes "PUMP" and "pump" the same name, so they cannot both be handed out
        // within a block.
        return block.toCaseFolded() + QLatin1Char('.') + name.toCaseFolded();
    }
    QSet<QString> names_;
};

} // namespace

// Works in two passes, checking all rows and then storing the accepted ones. A refused user gets
// an empty report with Failed unset, which FormClose shows as no message at all.
TImportReport ImportSheet(const TAdminHost &host, const QString &fileName, const TWorkbookSheet &sheet,
                          const TExcelMapping &mapping)
{
    TImportReport report;
    if (!AdminAllowed(host, QStringLiteral("Import")))
        return report;
    const QString file = QFileInfo(fileName).fileName();
    QList<TRowValues> rows;
    try {
        const TRowChecker checker(sheet, mapping);
        for (int r = 0; r < sheet.Rows.size(); ++r) {
            if (checker.Empty(r))
                continue;
            TRowValues v;
            // The index counts data rows from 0, so r = 0 is reported as row 2, the number the
            // user sees in the spreadsheet.
            v.SheetRow = r + 2;   // row 1 is the header
            const QString reason = checker.Check(r, v);
            if (reason.isEmpty())
                rows.append(std::move(v));
            else
                report.Skipped << file + QLatin1Char(' ') + QString::number(v.SheetRow) + QStringLiteral(". sor: ") + reason;
        }
    } catch (const std::exception &e) {
        ShowDbError(ExceptionText(e));
        report.Failed = true;
        return report;
    }
    // With nothing to store the function leaves before a step is opened, so no empty undo snapshot
    // is made; the skipped rows are still reported.
    if (rows.isEmpty())
        return report;
    if (host.EnterDesign)
        host.EnterDesign();
    TDataSet &vs = *Dm->ValuesSetsT;
    QList<int> posted;
    // Both objects are declared outside the try block, so they are still alive when the catch
    // block rolls back. Being declared later, `defer` is destroyed before the step.
    TAdminStep step(host, QStringLiteral("Új változó"));
    TDeferNewVariables defer(*Dm);
    vs.DisableControls();
    try {
        TTakenNames taken;
        for (const TRowValues &r : rows) {
            // A taken name gets the first free one of its block (also one
            // taken by an earlier row of this sheet).
            const QString name = taken.Unique(r.Block, r.Name);
            vs.Append();
            for (const auto &[field, value] : r.Values)
                F(vs, field.toLatin1().constData())->SetValue(value);
            F(vs, "ValueName")->SetAsString(name);
            vs.Post();
            // The id is read after Post, once the row is stored. The collected ids tell Rollback
            // which log tables to remove if a later row fails.
            posted << int(F(vs, "ID")->AsInteger());
        }
        step.Commit();
        // Comes after Commit, so it is not reached when the commit throws.
        defer.Finish();
    } catch (const std::exception &e) {
        // A row that failed before or in Post is still pending; it is cancelled before Rollback
        // reloads the variables.
        if (vs.State() != DataSetState::Browse)
            vs.Cancel();
        step.Rollback(posted);
        vs.EnableControls();
        // EAbort is the silent failure: the import is rolled back and marked Failed as usual, but
        // no message is shown.
        if (!dynamic_cast<const EAbort *>(&e))
            ShowDbError(QStringLiteral("Hiba a változók importálásakor. ") + ExceptionText(e));
        report.Failed = true;
        report.Imported = 0;
        return report;
    }
    vs.EnableControls();
    report.Imported = int(posted.size());
    LogUserEvent(QStringLiteral("Új változó: import ") + file + QStringLiteral(", %1 változó").arg(report.Imported));
    if (host.StatusInfoSizeing)
        host.StatusInfoSizeing();
    return report;
}

// ---- the dialog ------------------------------------------------------------

std::function<void(TExcelImportForm *)> &ExcelImportFormShow()
{
    static std::function<void(TExcelImportForm *)> show;
    return show;
}

TExcelImportForm::TExcelImportForm(TAdminHost host, TReader reader, QObject *parent)
    : QObject(parent), host_(std::move(host)), reader_(std::move(reader))
{
}

// Returns at once; busy_ stays set until workbookRead runs, and FormClose imports nothing
// meanwhile.
void TExcelImportForm::SetExcelFile(const QString &FileName)
{
    fileName_ = FileName;
    busy_ = true;
    QPointer<TExcelImportForm> self(this);
    TReader reader = reader_;
    // A thread of its own: the shared pool may be busy with waiting jobs.
    QThread *worker = QThread::create([self, reader, FileName] {
        TWorkbook book = reader(FileName);
        // The rows come back to the window's thread; a closed dialog takes none.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, FileName, book = std::move(book)]() mutable {
                if (self)
                    self->workbookRead(FileName, std::move(book));
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

// busy_ is cleared and the first sheet chosen before Opened is called, so the callback can already
// list the sheets or start an import.
void TExcelImportForm::workbookRead(const QString &file, TWorkbook book)
{
    busy_ = false;
    book_ = std::move(book);
    bool ok = true;
    if (!book_.Ok()) {
        ShowDbError(book_.Error);
        UserPrompt().ShowMessage(QStringLiteral("Az excel táblázatot nem sikerült megnyitni.\r") + file
                                     + QStringLiteral("\r\r") + book_.Error,
                                 TUserPrompt::Kind::Error);
        ok = false;
    } else if (book_.Sheets.isEmpty()) {
        UserPrompt().ShowMessage(QStringLiteral("Ez az excel táblázat nem tartalmaz munkalapot. ") + file,
                                 TUserPrompt::Kind::Warning);
        ok = false;
    } else {
        SetSheet(0);
    }
    if (Opened)
        Opened(ok);
}

QStringList TExcelImportForm::SheetNames() const
{
    QStringList l;
    for (const TWorkbookSheet &s : book_.Sheets)
        l << s.Name;
    return l;
}

// Null until a sheet has been chosen. The pointer leads into book_, so it must not be kept past
// the next SetExcelFile.
const TWorkbookSheet *TExcelImportForm::CurrentSheet() const
{
    return sheet_ >= 0 && sheet_ < book_.Sheets.size() ? &book_.Sheets[sheet_] : nullptr;
}

// An index out of range changes nothing. A valid one rebuilds all column choices, dropping those
// made by hand, but leaves the fixed values alone. Headers must match the preselected name
// exactly, including case; otherwise the target stays unmapped.
void TExcelImportForm::SetSheet(int index)
{
    if (index < 0 || index >= book_.Sheets.size())
        return;
    sheet_ = index;
    const QStringList &headers = book_.Sheets[index].Headers;
    Mapping.Columns.clear();
    for (const TImportTarget &t : ImportTargets())
        Mapping.Columns[t.Field] = headers.contains(t.Preselected) ? t.Preselected : QString();
}

// A field without a list, such as "OScale", or an unknown name gives an empty result. A failed
// block query also ends as an empty list, while a failed PLC query throws.
QList<std::pair<Variant, QString>> TExcelImportForm::FixedChoices(const QString &fixedField)
{
    QList<std::pair<Variant, QString>> l;
    auto table = [&l](const char *name) {
        if (const TLookupTable *t = FindLookupTable(QString::fromLatin1(name)))
            for (const TLookupRow &r : t->rows)
                l.append({r.code, r.text});
    };
    if (fixedField == QLatin1String("OPlcID")) {
        for (const auto &[id, name] : PlcNames())
            l.append({Variant(id), name});
    } else if (fixedField == QLatin1String("OBlock")) {
        QSqlQuery q = Dm->Connection->Prepare(
            QStringLiteral("SELECT DISTINCT Block FROM ValuesSets WHERE Block IS NOT NULL AND Block <> '' ORDER BY Block"));
        if (q.exec())
            while (q.next())
                l.append({Variant(q.value(0).toString()), q.value(0).toString()});
    } else if (fixedField == QLatin1String("OTypeI")) {
        table("ValueTypeT");
    } else if (fixedField == QLatin1String("OFCode")) {
        table("FCodeT");
    } else if (fixedField == QLatin1String("OSaveFlag")) {
        table("SaveFlagT");
    } else if (fixedField == QLatin1String("OWriteToPlc")) {
        l.append({Variant(false), QStringLiteral("False")});
        l.append({Variant(true), QStringLiteral("True")});
    }
    return l;
}

// ImportStatusIndex points into this order: 3 is the fourth text, importing despite an address
// collision. That agrees with ImportSheet, which compares names but not addresses, so reordering
// the texts would show the wrong one as selected.
QStringList TExcelImportForm::ImportStatusTexts()
{
    return {QStringLiteral("Minden meglevő változó törlése, és az új változók betöltése."),
            QStringLiteral("Az importált változó felülírja a meglevő változót cím ütközéskor."),
            QStringLiteral("Az importált változó figyelmen kívül hagyása cím ütközéskor."),
            QStringLiteral("Importálás akkor is, ha ütközik a cím. Egy cím többször is létrejöhet."),
            QStringLiteral("Ütközés esetén a meglevő változók átcímzése más címre."),
            QStringLiteral("Ütközés esetén az importált címek átcímzése")};
}

TImportReport TExcelImportForm::FormClose(bool ok)
{
    TImportReport report;
    const TWorkbookSheet *sheet = CurrentSheet();
    if (!ok || !sheet || busy_)
        return report;
    report = ImportSheet(host_, fileName_, *sheet, Mapping);
    // A failed import has its own path through ShowDbError, so it gets no second message here. A
    // sheet of blank rows passes silently; any skipped row turns the message into a warning.
    if (!report.Failed && (report.Imported > 0 || !report.Skipped.isEmpty()))
        UserPrompt().ShowMessage(report.Text(), report.Skipped.isEmpty() ? TUserPrompt::Kind::Information
                                                                         : TUserPrompt::Kind::Warning);
    return report;
}

} // namespace tv
