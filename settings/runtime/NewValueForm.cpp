/*
 * Checks and stores the variable dialog's row, colours the variable grid's rows and deletes
 * variables singly or by block. The editing events work on the one-row copy Dm->NewValuesT; on OK,
 * FormClose checks the names, posts that copy and has it written to Dm->ValuesSetsT. SetUjAdat has
 * to run before that, because it decides between changing the row FID and appending a series of
 * rows. Each write to ValuesSetsT runs inside a TAdminStep that is committed after the last row,
 * and the user event line is written after the commit.
 */
#include "settings/runtime/NewValueForm.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/VarNames.h"
#include "database/tables/CodeSets.h"
#include "database/tables/Rename.h"
#include "database/tables/RuleSupport.h"

namespace tv {

namespace {

using rules::F;

bool Editing(const TDataSet &ds)
{
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}

// A first character: a letter A-Z, a-z, "_", or one above 127 in the ANSI code page.
bool FirstNameChar(QChar c)
{
    // Digits fail here: '5' is 53, which lies outside both letter ranges and below 128.
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || (u >= 128 && IsVarNameChar(c));
}

const QString kSpecialEnd = QStringLiteral(
    " nem tartalmazhatnak speciális karaktereket vagy szóközt. A _ és az éketezetes betű megengedett, de nem magyar "
    "nyelvű windows alatt problémát okozhat.");

// Starts at index 1 because the callers have already tested the first character with
// FirstNameChar. An empty or one-character string passes.
bool RestOk(const QString &s)
{
    for (qsizetype i = 1; i < s.size(); ++i)
        if (!IsVarNameChar(s[i]))
            return false;
    return true;
}

// "Pump" and "Run" give "Pump.Run"; with an empty block the result is "Run", without a leading
// dot.
QString FullName(const QString &block, const QString &name)
{
    return block.isEmpty() ? name : block + QLatin1Char('.') + name;
}

} // namespace

TNewValueForm::TNewValueForm(TAdminHost host) : host_(std::move(host)) {}

TDataSet &TNewValueForm::Row() const { return *Dm->NewValuesT; }

void TNewValueForm::SetUjAdat(bool Value)
{
    FUjAdat = Value;
    TDataSet &vs = *Dm->ValuesSetsT;
    // The ID is remembered now because the cursor of ValuesSetsT may stand elsewhere by the time
    // OK is pressed. It is 0 when the table is closed or empty.
    FID = vs.Active() && !vs.IsEmpty() ? int(F(vs, "ID")->AsInteger()) : 0;
    // A title the opener has already set is kept; the default fills only an empty one.
    if (Title.isEmpty())
        Title = Value ? QStringLiteral("Új változó") : QStringLiteral("Érték módosítás");
}

void TNewValueForm::PlcChanged()
{
    // Proposes an address only while the row is being edited and a PLC is chosen, so merely
    // showing a row does not change its WordNo.
    TDataSet &nv = Row();
    if (!Editing(nv) || F(nv, "PlcID")->IsNull())
        return;
    F(nv, "WordNo")->SetAsInteger(
        Dm->GetNewAddress(int(F(nv, "PlcID")->AsInteger()), int(F(nv, "FCode")->AsInteger())));
}

void TNewValueForm::FCodeChanged()
{
    TDataSet &nv = Row();
    if (!Editing(nv))
        return;
    // The address is looked up again because it depends on the address space as well as the PLC.
    // The value type plays no part in that lookup, so it may be changed afterwards.
    PlcChanged();
    const int fcode = int(F(nv, "FCode")->AsInteger());
    if (fcode == TFCode::Coils || fcode == TFCode::Inputs) {
        F(nv, "TypeI")->SetAsInteger(TValueTypeCode::Bit);
        TypeChanged();
    }
}

void TNewValueForm::TypeChanged()
{
    TDataSet &nv = Row();
    // Lowers a bit number that the new type cannot hold: 20 entered for Bit32 becomes 15 when the
    // type changes to Bit. Smaller numbers and types without a bit field are left alone.
    if (Editing(nv) && BitEnabled() && F(nv, "BitNo")->AsInteger() > BitMax())
        F(nv, "BitNo")->SetAsInteger(BitMax());
}

bool TNewValueForm::BitEnabled() const
{
    const qint64 t = F(Row(), "TypeI")->AsInteger();
    return t == TValueTypeCode::Bit || t == TValueTypeCode::Bit32;
}

int TNewValueForm::BitMax() const
{
    // Gives 31 for every type other than Bit, so the result is meaningful only while BitEnabled()
    // is true.
    return F(Row(), "TypeI")->AsInteger() == TValueTypeCode::Bit ? 15 : 31;
}

void TNewValueForm::WrAddrUp()
{
    TField *w = F(Row(), "WrAddr");
    // The two steppers keep WrAddr between 0 and 65535: at either end a further step changes
    // nothing.
    if (Editing(Row()) && w->AsInteger() < 65535)
        w->SetAsInteger(w->AsInteger() + 1);
}

void TNewValueForm::WrAddrDown()
{
    TField *w = F(Row(), "WrAddr");
    if (Editing(Row()) && w->AsInteger() > 0)
        w->SetAsInteger(w->AsInteger() - 1);
}

QString TNewValueForm::NameRefusal(const QString &block, const QString &name, bool plcEmpty)
{
    // An empty block is allowed and skips both block checks, while an empty value name is refused
    // below. A block "Pump" with the name "9x" therefore passes here and is refused for the name's
    // first character.
    if (!block.isEmpty()) {
        if (!FirstNameChar(block[0]))
            return QStringLiteral("A blokk neveknek betűvel kell kezdődnie. ");
        if (!RestOk(block))
            return QStringLiteral("A blokk nevek") + kSpecialEnd;
    }
    if (name.isEmpty())
        return QStringLiteral("Nem adott meg változónevet.");
    if (!FirstNameChar(name[0]))
        return QStringLiteral("A változó neveknek betűvel kell kezdődnie.");
    if (!RestOk(name))
        return QStringLiteral("A változó nevek") + kSpecialEnd;
    if (plcEmpty)
        return QStringLiteral("Nem adott meg plc nevet.");
    return QString();
}

bool TNewValueForm::FormClose(bool ok)
{
    TDataSet &nv = Row();
    // Reset first, so StoredCount() gives 0 after Cancel or a failed OK instead of the count of an
    // earlier store.
    stored_ = 0;
    if (!ok) {
        // An exception while cancelling is swallowed, so Cancel still closes the dialog.
        try {
            if (Editing(nv))
                nv.Cancel();
        } catch (const std::exception &) {
        }
        return true;
    }
    const QString refusal = NameRefusal(F(nv, "Block")->AsString(), F(nv, "ValueName")->AsString(),
                                        F(nv, "PlcID")->IsNull());
    if (!refusal.isEmpty()) {
        UserPrompt().ShowMessage(refusal, TUserPrompt::Kind::Warning);
        return false;
    }
    try {
        // The copy is posted first so that store() reads finished field values. This touches the
        // memory table only; ValuesSetsT is still unchanged if it fails.
        if (Editing(nv))
            nv.Post();
    } catch (const std::exception &e) {
        UserPrompt().ShowMessage(QStringLiteral("Hiba új változó memóriatáblába mentésekor. ") + ExceptionText(e),
                                 TUserPrompt::Kind::Error);
        return false;
    }
    if (store())
        return true;
    // The dialog stays open on the entered values.
    try {
        // The post above ended the edit state, and the editing events do nothing outside it, so
        // the row is reopened for corrections.
        nv.Edit();
    } catch (const std::exception &) {
    }
    return false;
}

bool TNewValueForm::store() { return FUjAdat ? storeNew() : storeChange(); }

bool TNewValueForm::storeChange()
{
    TDataSet &nv = Row();
    TDataSet &vs = *Dm->ValuesSetsT;
    const QString name = FullName(F(nv, "Block")->AsString(), F(nv, "ValueName")->AsString());
    // The opener's snapshot stands alone; the row is one transaction.
    TAdminStep step(host_, QString());
    try {
        bool found = false;
        // The search runs without the table's filter, so a row the grid currently hides can still
        // be found by its ID.
        rules::Unfiltered(vs, [&] { found = vs.Locate(QStringLiteral("ID"), Variant(FID)); });
        // The row may have disappeared while the dialog was open. Throwing sends this case through
        // the same rollback and message as a database failure.
        if (!found)
            throw EDatabaseError(QStringLiteral("A változó nem található: ") + name);
        vs.Edit();
        CopyRecordFields(vs, nv);
        vs.Post();
        step.Commit();
    } catch (const std::exception &e) {
        // The half-written edit is dropped before the rollback, so the dataset does not stay in
        // edit state on a row whose transaction is gone.
        if (Editing(vs))
            vs.Cancel();
        step.Rollback();
        ShowDbError(Title + QStringLiteral(": ") + ExceptionText(e));
        return false;
    }
    stored_ = 1;
    LogUserEvent(Title + QStringLiteral(": ") + name);
    return true;
}

bool TNewValueForm::storeNew()
{
    TDataSet &nv = Row();
    TDataSet &vs = *Dm->ValuesSetsT;
    // An empty, zero or negative Multi still stores one row.
    const int n = std::max<int>(1, int(F(nv, "Multi")->AsInteger()));
    const QString block = F(nv, "Block")->AsString();
    const QString name = F(nv, "ValueName")->AsString();
    const int plc = int(F(nv, "PlcID")->AsInteger());
    const int fcode = int(F(nv, "FCode")->AsInteger());
    const int size = AddressStep(int(F(nv, "TypeI")->AsInteger()), int(F(nv, "VSize")->AsInteger()));
    const int word = int(F(nv, "WordNo")->AsInteger());
    const int bit = int(F(nv, "BitNo")->AsInteger());
    // Remembered separately because an empty WrAddr also has to stay empty in the later rows of
    // the series.
    const bool hasWr = !F(nv, "WrAddr")->IsNull();
    const int wrAddr = int(F(nv, "WrAddr")->AsInteger());
    QList<int> posted;
    // Every new row or none: a failure leaves nothing for a second OK to repeat.
    TAdminStep step(host_, QString());
    vs.DisableControls();
    try {
        rules::Unfiltered(vs, [&] {
            for (int i = 1; i <= n; ++i) {
                vs.Append();
                CopyRecordFields(vs, nv);
                // The first row keeps the name and addresses exactly as entered. With Multi = 3,
                // rows 2 and 3 get a fresh name and a searched address, and everything else is
                // copied.
                if (i > 1) {
                    // Each search reads the rows stored so far (this series' too).
                    F(vs, "ValueName")->SetAsString(UniqueValueName(block, name, true));
                    // Each search starts again from the entered word and bit, so the copies are
                    // made anew for every row.
                    int w = word, b = bit;
                    FindFreeAddress(plc, fcode, w, size, b);
                    F(vs, "WordNo")->SetAsInteger(w);
                    // With a positive step the rows differ by word, and BitNo stays as copied from
                    // the dialog.
                    if (size <= 0)
                        F(vs, "BitNo")->SetAsInteger(b);
                    if (hasWr) {
                        int ww = wrAddr, wb = b;
                        FindFreeAddress(plc, fcode, ww, size, wb);
                        F(vs, "WrAddr")->SetAsInteger(ww);
                    }
                }
                // Posted inside the loop because the next row's searches have to see this name and
                // address as taken.
                vs.Post();
                posted << int(F(vs, "ID")->AsInteger());
            }
        });
        step.Commit();
    } catch (const std::exception &e) {
        FailStep(step, vs, QStringLiteral("Hiba új változó mentésekor. ") + ExceptionText(e), posted);
        return false;
    }
    vs.EnableControls();
    stored_ = n;
    LogUserEvent(Title + QStringLiteral(": ") + FullName(block, name) +
                 (n > 1 ? QStringLiteral(" (%1 változó)").arg(n) : QString()));
    return true;
}

bool ValuesSetRowColor(const Variant &expression, const Variant &typeI, unsigned &bgr)
{
    auto rgb = [&bgr](unsigned r, unsigned g, unsigned b) {
        // Red goes into the lowest byte, as Windows expects: (255, 255, 128) becomes 0x80FFFF.
        bgr = r | (g << 8) | (b << 16);
        return true;
    };
    // Tested before the type, so a row with an expression has this colour whatever its type is.
    if (!expression.isNull() && !expression.toString().isEmpty())
        return rgb(255, 193, 255);
    bool ok = false;
    // A null type leaves ok false, so it gets the same colour as a type that is not a number.
    const int t = typeI.isNull() ? 0 : typeI.toString().toInt(&ok);
    if (!ok)
        return rgb(255, 193, 255);
    switch (t) {
    case TValueTypeCode::Bit:
    case TValueTypeCode::Bit32: return rgb(192, 220, 192);
    case TValueTypeCode::DWord:
    case TValueTypeCode::Int32: return rgb(240, 251, 255);
    case TValueTypeCode::QWord:
    case TValueTypeCode::Int64: return rgb(128, 255, 255);
    case TValueTypeCode::Single: return rgb(255, 255, 128);
    case TValueTypeCode::Double: return rgb(255, 128, 128);
    default: return false;
    }
}

void DelValueBtnClick(const TAdminHost &host, const QList<int> &ids)
{
    if (!AdminAllowed(host, QStringLiteral("Érték törlés")) || !Dm || ids.isEmpty())
        return;
    host.EnterDesign();
    TDataSet &vs = *Dm->ValuesSetsT;
    int deleted = 0;
    TAdminStep step(host, QStringLiteral("Érték törlés"));
    vs.DisableControls();
    try {
        // From the last selected to the first; a row gone meanwhile is skipped.
        for (qsizetype i = ids.size() - 1; i >= 0; --i)
            if (vs.Locate(QStringLiteral("ID"), Variant(ids[i]))) {
                vs.Delete();
                // Counts the rows really deleted, so five selected IDs of which one is gone are
                // logged as four.
                ++deleted;
            }
        step.Commit();
    } catch (const std::exception &e) {
        FailStep(step, vs, QStringLiteral("Érték törlés: ") + ExceptionText(e));
        return;
    }
    vs.EnableControls();
    LogUserEvent(QStringLiteral("Érték törlés: %1 változó").arg(deleted));
}

void DelVarTableBtnClick(const TAdminHost &host)
{
    if (!AdminAllowed(host, QStringLiteral("Változó blokk törlés")) || !Dm)
        return;
    TDataSet &vs = *Dm->ValuesSetsT;
    if (!vs.Active() || vs.IsEmpty())
        return;
    host.EnterDesign();
    // Copied before the loop, since the deletes move the current row that the name is read from.
    const QString block = F(vs, "Block")->AsString();
    // Asked before the TAdminStep is created, so a refusal leaves no step behind.
    if (!UserPrompt().AskYesNo(QStringLiteral("Biztosan törölni akarja az egész változó blokkot?\r") + block))
        return;
    int deleted = 0;
    Variant next;
    TAdminStep step(host, QStringLiteral("Érték törlés"));
    vs.DisableControls();
    try {
        // Every PLC's block of that name, as the page shows blocks.
        vs.First();
        while (!vs.Eof()) {
            if (F(vs, "Block")->AsString() == block) {
                vs.Delete();
                ++deleted;
                // Remembers the row the cursor stands on after each delete. Later deletes
                // overwrite it, so in the end it names the row following the last one deleted, or
                // nothing at the end of the table. There is no Next() here because that row has
                // not been examined yet.
                next = vs.IsEmpty() || vs.Eof() ? Variant() : F(vs, "ID")->Value();
            } else {
                vs.Next();
            }
        }
        step.Commit();
    } catch (const std::exception &e) {
        FailStep(step, vs, QStringLiteral("Érték törlés: ") + ExceptionText(e));
        return;
    }
    // Puts the cursor beside the removed block, since the loop has run to the end of the table.
    if (!next.isNull())
        vs.Locate(QStringLiteral("ID"), next);
    vs.EnableControls();
    LogUserEvent(QStringLiteral("Érték törlés: ") + block + QStringLiteral(" (%1 változó)").arg(deleted));
}

} // namespace tv
