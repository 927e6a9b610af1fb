// The rename engine: TDm::NameChange and its column passes
// (RenameInControlField) over Controls, and the same passes over the other
// stored expressions (variable expressions and limits, event conditions, the
// acknowledge condition), so that alarms and computed values keep working
// after a variable is renamed.
#include "database/tables/Rename.h"
#include "database/tables/ExpressionTexts.h"
#include "database/Dm.h"
#include "database/tables/RuleSupport.h"
#include "database/vars/Var.h"
#include "database/tables/CodeSets.h"
#include "common/ErrorLine.h"
#include <QSqlError>
#include <QSqlQuery>

namespace tv {

namespace {

// More candidate rows than this are selected by the scan itself.
constexpr qsizetype kMaxCandidates = 500;

// One table's expression columns and what follows a changed row.
struct TRenameTarget {
    QString table;
    QStringList columns;
    QStringList extra;   // read along, not renamed
};

QString AddressMark(int fCode)
{
    switch (fCode) {
    case TFCode::Coils: return QStringLiteral("\r\n%M");
    case TFCode::Inputs: return QStringLiteral("\r\n%I");
    case TFCode::HoldingRegs: return QStringLiteral("\r\n%MW");
    case TFCode::InputRegs: return QStringLiteral("\r\n%IW");
    case TFCode::MD: return QStringLiteral("\r\n%MD");
    case TFCode::MF: return QStringLiteral("\r\n%MF");
    default: return QStringLiteral(" FCODE HIBA!");
    }
}

// Info of a placed control whose caption expression changed; empty when the
// control type or click operation does not describe its caption.
QString CaptionInfo(const QString &controlType, const Variant &clickOperation, const QString &text, TVars *vars)
{
    auto described = [&]() -> QString {
        TVar *v = vars ? vars->GetVarByName(text) : nullptr;
        if (!v)
            return QString();
        return text + AddressMark(v->FCode) + QString::number(v->FWordNo);
    };
    const QString t = controlType.trimmed();
    if (t == QLatin1String("3")) {
        switch (clickOperation.isNull() ? -1 : clickOperation.toInt()) {
        case 1: return QStringLiteral("Info");
        case 3: return QStringLiteral("Térképre");
        case 4: return QStringLiteral("Grafikonra");
        case 6: return QStringLiteral("URL");
        case 0: case 2: case 5: case 7: case 8: return described();
        default: return QString();
        }
    }
    if (t == QLatin1String("4") || t == QLatin1String("5") || t == QLatin1String("7"))
        return described();
    return QString();
}

} // namespace

// One table's pass of a rename (the same reference rules for every stored
// expression): the rows whose columns name the old variable are selected
// once, both references replaced, each changed row stored and followed by
// its dataset and runtime copies. True when a row changed.
bool RenameInControlField(TDm &dm, const TRenameTarget &t, const QString &withBlockRef, const QString &oldName,
                          const QString &newRef, const QString &pattern)
{
    bool changedAny = false;
    const QString &table = t.table;
    // Only columns the project file has (an older file may lack some).
    QStringList columns;
    try {
        const QStringList have = dm.Connection->ColumnNames(table);
        for (const QString &c : t.columns)
            if (have.contains(c, Qt::CaseInsensitive))
                columns << c;
    } catch (const std::exception &) {
    }
    if (columns.isEmpty())
        return changedAny;
    QStringList where;
    QVariantList params;
    for (const QString &c : columns) {
        where << c + QStringLiteral(" LIKE ?");
        params << pattern;
    }
    QString condition = QStringLiteral(" WHERE ") + where.join(QStringLiteral(" OR "));
    // The rows that may name it, from the texts held in memory; LIKE still
    // decides among them, so the same rows are selected as by a full scan.
    if (const std::optional<QList<qint64>> ids = ExpressionTextCandidates(dm, table, columns, oldName);
        ids && ids->size() <= kMaxCandidates) {
        if (ids->isEmpty())
            return changedAny;
        QStringList marks;
        QVariantList idParams;
        for (qint64 id : *ids) {
            marks << QStringLiteral("?");
            idParams << id;
        }
        condition = QStringLiteral(" WHERE ID IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(") AND (")
                    + where.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        params = idParams + params;
    }
    const QStringList selected = QStringList{QStringLiteral("ID")} + t.extra + columns;
    QSqlQuery q;
    try {
        q = dm.Connection->Prepare(QStringLiteral("SELECT ") + selected.join(',') + QStringLiteral(" FROM ") + table
                                + condition);
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
        return changedAny;
    }
    struct Change { Variant id; QList<std::pair<QString, QString>> values; QString info; bool hasInfo = false; };
    QList<Change> changes;
    const int first = 1 + int(t.extra.size());
    while (q.next()) {
        Change ch;
        ch.id = Variant::fromQVariant(q.value(0));
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant raw = q.value(first + i);
            if (raw.isNull())
                continue;
            QString text = raw.toString();
            const bool a = RenameReferences(text, withBlockRef, true, newRef);
            const bool b = RenameReferences(text, oldName, false, newRef);
            if (!a && !b)
                continue;
            ch.values << std::make_pair(columns[i], text);
            if (table == QLatin1String("Controls") && columns[i] == QLatin1String("CaptionValue")) {
                ch.info = CaptionInfo(q.value(1).toString(), Variant::fromQVariant(q.value(2)), text, dm.Vars);
                ch.hasInfo = !ch.info.isEmpty();
            }
        }
        if (!ch.values.isEmpty())
            changes << ch;
    }
    q.finish();
    for (const Change &ch : changes) {
        QStringList sets;
        QVariantList values;
        for (const auto &[col, text] : ch.values) {
            sets << col + QStringLiteral(" = ?");
            values << text;
        }
        values << ch.id.toQVariant();
        try {
            dm.Connection->Execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                                    + QStringLiteral(" WHERE ID = ?"),
                                values);
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
            continue;
        }
        changedAny = true;
        // The datasets and the runtime copies follow the stored rows.
        try {
            if (table == QLatin1String("Controls")) {
                dm.ControlsT->RefreshRow(ch.id);
                if (ch.hasInfo && dm.MainWindow)
                    dm.MainWindow->SetControlInfo(int(ch.id.toInt()), ch.info);
            } else if (table == QLatin1String("ValuesSets")) {
                dm.ValuesSetsT->RefreshRow(ch.id);
                if (TVar *v = dm.Vars ? dm.Vars->GetVarByID(int(ch.id.toInt())) : nullptr)
                    for (const auto &[col, text] : ch.values) {
                        if (col == QLatin1String("Expression"))
                            v->Expression = text;
                        else if (col == QLatin1String("Minimum"))
                            v->Minimum = text;
                        else
                            v->Maximum = text;
                    }
                if (dm.ValuesNowT->Active())
                    rules::Unfiltered(*dm.ValuesNowT, [&] {
                        if (!dm.ValuesNowT->Locate(QStringLiteral("ID"), ch.id))
                            return;
                        dm.ValuesNowT->Edit();
                        for (const auto &[col, text] : ch.values)
                            if (TField *f = dm.ValuesNowT->FindField(col))
                                f->SetAsString(text);
                        dm.ValuesNowT->Post();
                    });
            } else if (table == QLatin1String("EventExp")) {
                dm.EventExpT->RefreshRow(ch.id);
                if (dm.EventXT->Active() && dm.EventXT->Locate(QStringLiteral("ID"), ch.id)) {
                    dm.EventXT->Edit();
                    for (const auto &[col, text] : ch.values)
                        if (TField *f = dm.EventXT->FindField(col))
                            f->SetAsString(text);
                    dm.EventXT->Post();
                }
            } else {
                dm.SettingsT->RefreshRow(ch.id);
            }
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
        }
    }
    return changedAny;
}

void TDm::NameChange(const QString &OldBlock, const QString &OldName, const QString &NewBlock, const QString &NewName)
{
    const QString withBlockRef = OldBlock + QLatin1Char('.') + OldName;
    const QString newRef = NewBlock + QLatin1Char('.') + NewName;
    // The bare name is part of the qualified one: one selection finds both.
    const QString pattern = CaseBlindLikePattern(OldName);

    // Every table of the one column list; Controls reads along what its info needs.
    QList<TRenameTarget> targets;
    for (const TExpressionColumns &c : ExpressionColumns()) {
        TRenameTarget t{c.table, c.columns, {}};
        if (c.table == QLatin1String("Controls"))
            t.extra = {QStringLiteral("ControlType"), QStringLiteral("ClickOperation")};
        targets << t;
    }

    // The stored texts change together: one transaction (one write to disk).
    bool inTransaction = false;
    try {
        Connection->BeginTrans();
        inTransaction = true;
    } catch (const std::exception &) {
    }
    for (const TRenameTarget &t : targets)
        RenameInControlField(*this, t, withBlockRef, OldName, newRef, pattern);
    if (inTransaction) {
        try {
            Connection->CommitTrans();
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
        }
    }
}

} // namespace tv
