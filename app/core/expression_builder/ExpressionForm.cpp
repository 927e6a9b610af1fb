/*
 * Holds the state and logic of the expression builder without its window. Each text change is
 * evaluated at once through the main form, giving a value or a red message. The variable grid
 * keeps a text copy of the ValuesSets rows and shows those passing its filter row. One builder
 * instance is shared: callers hand in a text and a callback, an installed hook shows the window,
 * and an open flag turns away a second request until the first closes. The dataset variant builds
 * on the text variant and finds its record again before storing the result.
 */
#include "app/core/expression_builder/ExpressionForm.h"
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "common/IniFile.h"
#include "database/Dm.h"
#include "database/PlcNames.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "plc/PlcForm.h"
#include <QHash>
#include <QSqlQuery>
#include <memory>

namespace tv {

// --- evaluation ------------------------------------------------------------------

TExpressionCheck EvaluateExpressionText(TMainForm &mf, const QString &text, const QString &exceptionPrefix)
{
    // A blank text skips the calculation and ends as "OK: 0" from the default Value. Otherwise a
    // failure can arrive in three ways: the failed flag, a non-empty unknown text, or an
    // exception, and all of them end in Red with the message as Text.
    TExpressionCheck r;
    if (!text.trimmed().isEmpty()) {
        QString unknown;
        bool failed = false;
        try {
            r.Value = mf.CalcValueOf(QString(), QString(), unknown, text, &failed);
        } catch (const std::exception &e) {
            unknown = exceptionPrefix + ExceptionText(e);
            r.Value = 0;
            failed = true;
        }
        if (failed || !unknown.isEmpty()) {
            r.Red = true;
            r.Text = unknown;
            return r;
        }
    }
    r.Text = QStringLiteral("OK: ") + FloatToStr(r.Value);
    return r;
}

TExpressionCheck CheckExpression(TMainForm &mf, const QString &text)
{
    // The variable lookup is done only for a text that evaluated without complaint, so a red
    // message stays unmixed with variable data.
    TExpressionCheck r = EvaluateExpressionText(mf, text, QStringLiteral("Hiba: "));
    if (!r.Red && mf.Vars)
        if (const TVar *v = mf.Vars->GetVarByExp(text))
            r.Text += QStringLiteral("  ") + v->Info();
    return r;
}

// --- the variable grid -----------------------------------------------------------------

namespace {
// Indexed by TVarViewModel::Column, as Captions is: a new or moved column has to change the enum
// and both arrays together. The names also locate the dataset fields and form the ini keys, such
// as "VarView.FilterRow.Block", so renaming one drops its stored filter.
const char *const Fields[TVarViewModel::ColCount] = {"ID",     "Block", "ValueName", "PlcID", "FCode",
                                                     "WordNo", "BitNo", "TypeI",     "Scale"};
const char *const Captions[TVarViewModel::ColCount] = {"ID",  "Block", "Érték neve", "PLC", "Címtér",
                                                       "Cím", "Bit",   "Típus",      "Skála"};
const QString FilterSection = QStringLiteral("TExpressionForm");
QString FilterKey(int column) { return QStringLiteral("VarView.FilterRow.") + QLatin1String(Fields[column]); }

} // namespace

TVarViewModel::TVarViewModel(QObject *parent) : QAbstractTableModel(parent) {}

QString TVarViewModel::ColumnField(int column)
{
    return column >= 0 && column < ColCount ? QLatin1String(Fields[column]) : QString();
}

void TVarViewModel::follow(TDataSet *ds)
{
    // source_ is a QPointer and turns null when its dataset is destroyed, so a new dataset is
    // connected even if it happens to get the same address.
    if (ds == source_)
        return;
    disconnect(followed_);
    source_ = ds;
    // Queued, so the reload runs from the event loop and not in the middle of the dataset's own
    // change. The old connection is dropped first; otherwise a replaced dataset would go on
    // triggering reloads.
    if (ds)
        followed_ = connect(ds, &TDataSet::layoutChanged, this, &TVarViewModel::Reload, Qt::QueuedConnection);
}

// Rebuilds the whole text copy inside one model reset. With no dataset, or a closed one, the grid
// becomes empty, but the dataset is followed all the same so that its later signal can fill it.
void TVarViewModel::Reload()
{
    beginResetModel();
    all_.clear();
    follow(Dm ? Dm->ValuesSetsT : nullptr);
    if (Dm && Dm->ValuesSetsT && Dm->ValuesSetsT->Active()) {
        TDataSet &vs = *Dm->ValuesSetsT;
        int idx[ColCount];
        for (int c = 0; c < ColCount; ++c) {
            const TField *f = vs.FindField(QLatin1String(Fields[c]));
            // A field missing from the dataset gets -1 and yields empty cells, which keeps each
            // row at ColCount entries; the accessors index the rows without checking their length.
            idx[c] = f ? f->Index() : -1;
        }
        const QHash<qint64, QString> plcs = PlcNamesById();
        all_.reserve(vs.RecordCount());
        for (int i = 0; i < vs.RecordCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < ColCount; ++c) {
                if (idx[c] < 0) {
                    cells << QString();
                    continue;
                }
                const Variant v = vs.FieldValue(i, idx[c]);
                switch (c) {
                // The ids are replaced by names here, before filtering, so the filter row matches
                // the text the user sees. A PLC id without a name gives an empty cell.
                case ColPlc: cells << plcs.value(v.toInt()); break;
                case ColFCode: cells << (v.isNull() ? QString() : LookupText(QStringLiteral("FCodeT"), v)); break;
                case ColTypeI: cells << (v.isNull() ? QString() : LookupText(QStringLiteral("ValueTypeT"), v)); break;
                case ColScale: cells << (v.isNull() ? QString() : FloatToStr(v.toDouble())); break;
                default: cells << v.toString(); break;
                }
            }
            all_ << cells;
        }
    }
    filter_.SetRows(all_);
    applyFilters();
    endResetModel();
}

// Changes the row count, so it has to run between beginResetModel and endResetModel, and after
// SetRows when the rows are new.
void TVarViewModel::applyFilters() { shown_ = filter_.Apply(); }

void TVarViewModel::SetFilter(int column, const QString &text)
{
    // An unchanged text must not reset the model, since a reset makes attached views drop their
    // selection and current row.
    if (filter_.Text(column) == text)
        return;
    beginResetModel();
    filter_.SetText(column, text);
    applyFilters();
    endResetModel();
}

void TVarViewModel::LoadFilters()
{
    beginResetModel();
    for (int c = 0; c < ColCount; ++c)
        filter_.SetText(c, IniFile().ReadString(FilterSection, FilterKey(c)));
    applyFilters();
    endResetModel();
}

void TVarViewModel::SaveFilters() const
{
    // Writes just the columns whose text differs from the ini. A cleared filter differs from its
    // stored text and is saved as empty, so it does not come back at the next start.
    for (int c = 0; c < ColCount; ++c)
        if (IniFile().ReadString(FilterSection, FilterKey(c)) != filter_.Text(c))
            IniFile().WriteString(FilterSection, FilterKey(c), filter_.Text(c));
}

// The row is a position in the filtered view: with shown_ = {2, 5}, row 1 reads all_[5]. Out of
// range gives an empty text.
QString TVarViewModel::Block(int row) const
{
    return row >= 0 && row < shown_.size() ? all_[shown_[row]][ColBlock] : QString();
}

QString TVarViewModel::ValueName(int row) const
{
    return row >= 0 && row < shown_.size() ? all_[shown_[row]][ColValueName] : QString();
}

int TVarViewModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(shown_.size()); }
int TVarViewModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColCount; }

QVariant TVarViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size() || index.column() >= ColCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return all_[shown_[index.row()]][index.column()];
    if (role == Qt::TextAlignmentRole && (index.column() == ColWordNo || index.column() == ColBitNo ||
                                          index.column() == ColScale || index.column() == ColID))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant TVarViewModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (o == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < ColCount ? QString::fromUtf8(Captions[section]) : QVariant();
}

// --- the builder -------------------------------------------------------------------------

namespace {
// The fixed names that open SysVars. FormShow appends dotted entries behind them and removes those
// again at the next show.
const QStringList BaseSysVars = {
    "sv_Second", "sv_Minute",      "sv_Hour",    "sv_Day",     "sv_Month",
    "sv_Year",   "sv_Time",        "sv_Date",    "sv_DayOfTheWeek", "sv_AlarmRegister",
    "sv_Alarmed", "sv_NewAlarm",   "sv_NyugtazniKell", "sv_PlcError", "sv_UnsentMails"};

// Decides where Vissza cuts. The dot keeps "Block.Name" one token, and codes from 128 up let
// accented letters belong to a name.
bool NameChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '.' ||
           u == ',' || u >= 128;
}
} // namespace

TExpressionForm::TExpressionForm(TMainForm &mf) : SysVars(BaseSysVars), mf_(mf) { VarView.LoadFilters(); }

// The list mixes items with group headings and blank separators. In an item, the part before the
// first blank is the operator and the rest explains it; OperatorText relies on that.
const QStringList &TExpressionForm::Operators()
{
    static const QStringList l = {
        QStringLiteral("Aritmetikai műveletek"), "+", "-", "*", "/", QStringLiteral("^ hatvány"),
        QStringLiteral("\\ osztás egész érték"), QStringLiteral("% maradék"), "", QStringLiteral("Logikai műveletek"),
        ">", "<", ">=", "<=", "=", "<>", "! not", "& and", "| or", "xor", "",
        QStringLiteral("Bitenkénti műveletek"), "&& and", "|| or", "!! not", "bxor xor",
        QStringLiteral(">> jobbra léptet"), QStringLiteral("<< balra léptet")};
    return l;
}

const QStringList &TExpressionForm::FuncList()
{
    static const QStringList l = {
        "sqrt(x) ", "exp(x) ", "log(x)", "lg(x) (log base 10) ", "int(x) (integer part of a number) ",
        "frac(x) (fractional part of a number)", "abs(x) ", "sign(x) ",
        "trunc(x) (truncates value to a specified number of digits)",
        "round(x) (rounds value to a specified number of digits) ", "max(x,y...)", "min(x,y,...)",
        "count(x,y,...) ", "sum(x,y,...)", "sumofsquares(x,y,...)", "avg(x,y,...) ", "variance(x,y,...) ",
        "variancep(x,y,...) ", "stddev(x,y,...) ", "stddevp(x,y,...) ",
        "iff(cond,x,y) (if cond = true then result = x else result = y) ", "sin(x)", "cos(x)", "tan(x)",
        "sinh(x)", "cosh(x) ", "tanh(x)", "asin(x)", "acos(x)", "atan(x)", "asinh(x) ", "acosh(x) ", "atanh(x) "};
    return l;
}

void TExpressionForm::FormShow()
{
    // Evaluates the text the caller has put into Text, so Red and ErrLine are right from the first
    // display.
    Edit1Change(Text);
    mf_.SetPlcErrors();
    // Entries of an earlier show go; the base list has no dotted names.
    for (qsizetype i = SysVars.size() - 1; i >= 10; --i)
        if (SysVars[i].startsWith(QLatin1String("sv_PlcError.")) || SysVars[i].startsWith(QLatin1String("eletjel.")))
            SysVars.removeAt(i);
    for (TPlcForm *p : mf_.PlcList)
        SysVars << QStringLiteral("sv_PlcError.") + p->DmPlcTName();
    if (Dm && Dm->Connection) {
        // The life-sign entries are an extra: if the query throws, the builder still opens, just
        // without them.
        try {
            QSqlQuery q = Dm->Connection->Prepare(
                QStringLiteral("select id, block, valuename from valuessets where lifesign>0 "));
            if (q.exec())
                while (q.next())
                    SysVars << QStringLiteral("eletjel.") + q.value(1).toString() + QLatin1Char('.') +
                                   q.value(2).toString();
        } catch (const std::exception &) {
        }
    }
    VarView.Reload();
}

void TExpressionForm::Edit1Change(const QString &text)
{
    Text = text;
    const TExpressionCheck c = EvaluateExpressionText(mf_, text, QString());
    Red = c.Red;
    ErrLine = c.Text;
}

// Takes the part before the first blank and accepts at most two characters: "^ hatvány" gives "^"
// and "&& and" gives "&&", while the heading "Aritmetikai műveletek" is cut to a long word and
// inserts nothing.
QString TExpressionForm::OperatorText(const QString &item) const
{
    if (OnlyOne)
        return QString();
    const QString cut = item.section(QLatin1Char(' '), 0, 0);
    return cut.size() <= 2 ? cut : QString();
}

// Drops the explanation after the first blank, then empties the argument list but keeps its
// commas: "sqrt(x) " gives "sqrt()", "min(x,y,...)" and "iff(cond,x,y)" give "min(,,)" and
// "iff(,,)".
QString TExpressionForm::FunctionText(const QString &item) const
{
    if (OnlyOne)
        return QString();
    QString cut = item.section(QLatin1Char(' '), 0, 0);
    cut.replace(QLatin1String("(x)"), QLatin1String("()"));
    cut.replace(QLatin1String("(x,y,...)"), QLatin1String("(,,)"));
    cut.replace(QLatin1String("(cond,x,y)"), QLatin1String("(,,)"));
    return cut;
}

QString TExpressionForm::VariableText(const QString &block, const QString &name)
{
    return block.isEmpty() ? name : block + QLatin1Char('.') + name;
}

// Removes the last run of characters of one kind, name characters or others. "sv_Hour + 12"
// becomes "sv_Hour + ", and a second call gives "sv_Hour", because the blank and the plus sign
// form a single run. A text of blanks alone comes back unchanged.
QString TExpressionForm::Vissza(const QString &text)
{
    // Trailing blanks and control characters go first.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 32)
        --end;
    if (end == 0)
        return text;
    const bool name = NameChar(text[end - 1]);
    while (end > 0 && NameChar(text[end - 1]) == name)
        --end;
    return text.left(end);
}

void TExpressionForm::NewVariableClick() { mf_.UjValueBtnClick(Text); }

void TExpressionForm::FormClose()
{
    VarView.SaveFilters();
    if (Red && !Text.isEmpty())
        mf_.UjValueBtnClick(Text);
}

namespace {
// A static inside a function is built at its first use, so start-up code in other sources can
// reach it regardless of initialisation order.
std::unique_ptr<TExpressionForm> &Instance()
{
    static std::unique_ptr<TExpressionForm> form;
    return form;
}
using TShowHook = std::function<void(TExpressionForm &, std::function<void(bool)>)>;
TShowHook &ShowHook()
{
    static TShowHook show;
    return show;
}
// The one builder is open: a second request waits for no one and fails.
bool &Open()
{
    static bool open = false;
    return open;
}
} // namespace

TExpressionForm &ExpressionFormInstance(TMainForm &mf)
{
    // The form keeps a reference to its main window, so another main window needs a new form.
    if (!Instance() || &Instance()->Main() != &mf) {
        Instance() = std::make_unique<TExpressionForm>(mf);
        // Drops the form along with its main window, before mf_ could dangle. The pointer
        // comparison keeps the signal of an earlier window from deleting a form made later for
        // another one.
        QObject::connect(&mf, &QObject::destroyed, [form = Instance().get()] {
            if (Instance().get() == form)
                Instance().reset();
        });
    }
    return *Instance();
}

void SetExpressionFormShow(TShowHook show) { ShowHook() = std::move(show); }

void EditExpressionText(const QString &text, bool OnlyOne, std::function<void(bool, const QString &)> done,
                        const QString &FieldName)
{
    auto finish = [done](bool ok, const QString &t) {
        if (done)
            done(ok, t);
    };
    // All three refusals answer at once with the caller's own text, and leave an already open
    // builder's fields untouched.
    if (!MainForm || !ShowHook() || Open()) {
        finish(false, text);
        return;
    }
    TExpressionForm &form = ExpressionFormInstance(*MainForm);
    // Set before the hook runs, since the window it shows reads them from the form.
    form.FieldName = FieldName;
    form.Text = text;
    form.OnlyOne = OnlyOne;
    Open() = true;
    try {
        ShowHook()(form, [finish, form = &form](bool ok) {
            // Cleared before the callback, so that done may itself open the builder again. The
            // text passed on is what the form holds at closing, also when ok is false.
            Open() = false;
            finish(ok, form->Text);
        });
    } catch (...) {
        // If showing throws, the flag must be released, or every later request would be refused.
        Open() = false;
        finish(false, text);
    }
}

void EditExpression(TDataSet *Dataset, const QString &FieldName, bool OnlyOne, std::function<void(bool)> done)
{
    auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    try {
        if (!Dataset || !MainForm || !ShowHook()) {
            finish(false);
            return;
        }
        TField *field = Dataset->FieldByName(FieldName);
        // A command started from the builder may move or reload the dataset:
        // the text belongs to the record it was opened on (found by its ID).
        const bool browsing = Dataset->State() == DataSetState::Browse && !Dataset->IsEmpty();
        const TField *idField = Dataset->FindField(QStringLiteral("ID"));
        // The ID is preferred because it still finds the record after a reload; the bookmark is
        // the fallback when there is no ID field or its value is null.
        const Variant id = browsing && idField ? idField->Value() : Variant();
        const TDataSet::Bookmark record = browsing ? Dataset->GetBookmark() : TDataSet::Bookmark();
        const QString text = field->AsString();
        EditExpressionText(
            text, OnlyOne,
            [=](bool ok, const QString &edited) {
                try {
                    if (!ok) {
                        finish(false);
                        return;
                    }
                    // Returns to the original record before editing. If that record is gone, the
                    // result is false and the text is not written into a different one.
                    if (browsing && Dataset->State() == DataSetState::Browse &&
                        !(id.isNull() ? Dataset->GotoBookmark(record) : Dataset->Locate(QStringLiteral("ID"), id))) {
                        finish(false);
                        return;
                    }
                    // Edit is called just when needed, so an edit or insert already under way goes
                    // on with its other changes.
                    if (Dataset->State() != DataSetState::Edit && Dataset->State() != DataSetState::Insert)
                        Dataset->Edit();
                    // The field is looked up by name again, so no field pointer has to stay valid
                    // while the builder is open.
                    Dataset->FieldByName(FieldName)->SetAsString(edited);
                    finish(true);
                } catch (...) {
                    finish(false);
                }
            },
            FieldName);
    } catch (...) {
        finish(false);
    }
}

} // namespace tv
