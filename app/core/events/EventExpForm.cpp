// The event condition dialog's logic: the one-row table, its defaults, the
// check boxes' scan counts and the write at OK.
#include "app/core/events/EventExpForm.h"
#include "app/core/MainForm.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include "common/ErrorLine.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include <QHash>

namespace tv {

namespace {

const QString kNoRight = QStringLiteral("Ehhez nincs jogosultsága.");

TField *F(TDataSet *ds, const char *name) { return ds->FieldByName(QLatin1String(name)); }

// Keyed by the dataset's address alone, so an entry must be removed before its dataset goes away,
// or a later one at the same address would pick it up. The map is local to the function so that it
// is built on first use.
QHash<const TDataSet *, std::function<QString(const QString &)>> &targetChecks()
{
    static QHash<const TDataSet *, std::function<QString(const QString &)>> h;
    return h;
}

} // namespace

TEventExpForm::TEventExpForm(TMainForm *owner, TEventExpFormMode mode, TDataSet *target)
    : QObject(owner), ExpT(target ? target : (Dm ? Dm->EventExpT : nullptr)),
      UjAdat(mode != TEventExpFormMode::Edit), CopyAdat(mode == TEventExpFormMode::Copy),
      MemExpT(new TMemTable(QStringLiteral("MemExpT"), this)), owner_(owner)
{
    // The design table's columns: the expressions are memos, kept whole.
    QList<FieldDef> defs;
    // The auto-increment key is left out of the working row, so a copied record brings no key of
    // its source back at OK.
    if (Dm && Dm->EventExpT)
        for (const FieldDef &d : Dm->EventExpT->FieldDefs())
            if (d.stored() && !d.isAutoInc())
                defs << d;
    MemExpT->SetFieldDefs(defs);
    // Copied once here: a later SetTargetCheck does not reach a form that already exists.
    PrepareCheck = targetChecks().value(ExpT.data());
}

void TEventExpForm::SetTargetCheck(const TDataSet *target, std::function<QString(const QString &)> prepare)
{
    if (prepare)
        targetChecks().insert(target, std::move(prepare));
    else
        targetChecks().remove(target);
}

TEventExpForm::~TEventExpForm() = default;

bool TEventExpForm::FormShow()
{
    if (!owner_->Admin100) {
        ErrorInfo(kNoRight);
        return false;
    }
    // Edit and copy need a source row, while a plain new condition also starts on an empty table.
    if (!ExpT || !ExpT->Active() || (!UjAdat || CopyAdat) && ExpT->IsEmpty())
        return false;
    MemExpT->Close();
    MemExpT->Open();
    MemExpT->Append();
    // Defaults come first because in edit and copy mode the source record is laid over them below.
    F(MemExpT, "AlarmOn")->SetAsBoolean(false);
    F(MemExpT, "AlarmOff")->SetAsBoolean(false);
    F(MemExpT, "EventOff")->SetAsBoolean(true);
    if (Dm && Dm->EventGroupT && Dm->EventGroupT->Active() && !Dm->EventGroupT->IsEmpty())
        F(MemExpT, "EventGroupID")->SetValue(F(Dm->EventGroupT, "ID")->Value());
    if (!UjAdat || CopyAdat)
        CopyRecordFields(*MemExpT, *ExpT);
    MemExpT->Post();
    return true;
}

void TEventExpForm::AlarmOnChanged()
{
    MemExpT->Edit();
    // Ticking sets 5 and clearing sets 0, replacing whatever count was there.
    F(MemExpT, "AlarmOnScan")->SetAsInteger(F(MemExpT, "AlarmOn")->AsBoolean() ? 5 : 0);
    MemExpT->Post();
}

void TEventExpForm::AlarmOffChanged()
{
    MemExpT->Edit();
    F(MemExpT, "AlarmOffScan")->SetAsInteger(F(MemExpT, "AlarmOff")->AsBoolean() ? 5 : 0);
    MemExpT->Post();
}

QString TEventExpForm::CheckExpression(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return {};
    const QString t = PrepareCheck ? PrepareCheck(text) : text;
    // CalcValueChange returning false is taken as a pass. On true, CalcValueOf runs only to
    // collect a detail for the message, which quotes the text as typed rather than its prepared
    // form.
    if (!owner_->CalcValueChange(t))
        return {};
    QString unknown;
    try {
        owner_->CalcValueOf(QString(), QString(), unknown, t);
    } catch (const std::exception &e) {
        unknown = ExceptionText(e);
    }
    return QStringLiteral("Hibás kifejezés: ") + text + (unknown.isEmpty() ? QString() : QStringLiteral(" ") + unknown);
}

bool TEventExpForm::Ok(QString *reason)
{
    QString why;
    // A pending edit is posted first, so the checks and the copy read the finished row.
    if (MemExpT->State() != DataSetState::Browse)
        MemExpT->Post();
    // Each step below runs only while why is empty, so the first failure is the one reported:
    // rights, then ExpOn, ExpOff, and a missing target.
    if (!owner_->Admin100)
        why = kNoRight;
    for (const char *c : {"ExpOn", "ExpOff"})
        if (why.isEmpty()) {
            const QString bad = CheckExpression(F(MemExpT, c)->AsString());
            if (!bad.isEmpty())
                why = (qstrcmp(c, "ExpOn") == 0 ? QStringLiteral("Bekapcsolás feltétel: ") : QStringLiteral("Kikapcsolás feltétel: ")) + bad;
        }
    if (why.isEmpty() && !ExpT)
        why = QStringLiteral("A céltábla nem elérhető.");
    if (why.isEmpty()) {
        try {
            // New and copy both append, as UjAdat is true for either; only Edit changes the
            // target's current row.
            UjAdat ? ExpT->Append() : ExpT->Edit();
            CopyRecordFields(*ExpT, *MemExpT);
            ExpT->Post();
            return true;
        } catch (const std::exception &e) {
            // The typed condition stays in MemExpT; the target row is left as it was.
            if (ExpT->State() != DataSetState::Browse)
                ExpT->Cancel();
            why = ExceptionText(e);
            WriteLog(QStringLiteral("Esemény feltétel mentése: ") + why);
        }
    }
    if (reason)
        *reason = why;
    return false;
}

void TEventExpForm::EditExp(const QString &field, std::function<void(bool ok)> done)
{
    tv::EditExpression(MemExpT, field, false, [this, done](bool ok) {
        // The row is posted before done runs, whether the builder was accepted or not, so the
        // callback sees no pending edit.
        if (MemExpT->State() != DataSetState::Browse)
            MemExpT->Post();
        if (done)
            done(ok);
    });
}

} // namespace tv
