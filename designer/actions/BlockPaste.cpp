// The block paste dialog's logic and the two menu items of block files: the
// file's variables under new block names and addresses, the checks that keep
// every name and address free, and the load as one transaction and one step.
#include "designer/actions/Blocks.h"
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"
#include "app/core/events/EventExpForm.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/VarNames.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/CodeSets.h"
#include "database/tables/Rename.h"
#include "database/vars/Var.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace tv {

namespace {

TConnection *design() { return Dm->Connection; }

const QString kBlockFilter = QStringLiteral("Access adatbázis (*.tvblk);;Minden fájl (*)");

// The one function code whose next new address is asked for as the proposal of a start field;
// WordNo falls to the default.
int fcodeField(TStartField f)
{
    switch (f) {
    case TStartField::MNo: return TFCode::Coils;
    case TStartField::INo: return TFCode::Inputs;
    case TStartField::IWNo: return TFCode::InputRegs;
    default: return TFCode::HoldingRegs;
    }
}

// Wider than fcodeField: the WordNo start also moves the MD and MF rows. A row whose code matches
// no field keeps the word number it has in the file.
bool movedBy(TStartField f, int fcode)
{
    switch (f) {
    case TStartField::MNo: return fcode == TFCode::Coils;
    case TStartField::INo: return fcode == TFCode::Inputs;
    case TStartField::IWNo: return fcode == TFCode::InputRegs;
    default: return fcode == TFCode::HoldingRegs || fcode == TFCode::MD || fcode == TFCode::MF;
    }
}

int intOf(const TBlockRow &r, const char *c) { return BlockValue(r, QLatin1String(c)).toInt(); }
QString textOf(const TBlockRow &r, const char *c) { return BlockValue(r, QLatin1String(c)).toString(); }

void setValue(TBlockRow &r, const QString &column, const QVariant &v)
{
    // The key is searched case-blind and its value replaced in place. A plain insert could leave
    // two spellings of one column in the row, and a reader might then find the old value.
    for (auto it = r.begin(); it != r.end(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0) {
            it.value() = v;
            return;
        }
    r.insert(column, v);
}

bool isBitType(int typeI) { return typeI == TValueTypeCode::Bit || typeI == TValueTypeCode::Bit32; }

// The places a variable takes: "plc:space:word" with its bit (-1 the whole word).
QList<QPair<QString, int>> placesOf(const TBlockRow &r)
{
    const int plc = intOf(r, "PlcID"), fcode = intOf(r, "FCode"), word = intOf(r, "WordNo"), type = intOf(r, "TypeI");
    // The key uses the read space rather than the function code, so codes that ReadSpace maps to
    // the same number compete for the same places.
    const QString space = QString::number(plc) + QLatin1Char(':') + QString::number(TFCode::ReadSpace(fcode)) + QLatin1Char(':');
    QList<QPair<QString, int>> l;
    if (isBitType(type)) {
        const int bit = intOf(r, "BitNo");
        // Bit numbers above 15 run on into the following words: word 100 with bit 18 takes bit 2
        // of word 101.
        l << qMakePair(space + QString::number(word + bit / 16), bit % 16);
        return l;
    }
    // At least one word is taken even if the size gives none. Three words from 100 on occupy 100,
    // 101 and 102, all as whole words.
    const int words = std::max(1, VarWordCount(type, intOf(r, "VSize")));
    for (int w = 0; w < words; ++w)
        l << qMakePair(space + QString::number(word + w), -1);
    return l;
}

bool clashes(const QList<int> &bits, int bit)
{
    // A whole word (-1) collides with anything in that word, while two bits collide only when they
    // are equal. An empty list means that the place is free.
    for (int b : bits)
        if (b < 0 || bit < 0 || b == bit)
            return true;
    return false;
}

// One row of a design table (names from its declaration); the new ID.
int insertRow(const char *table, const QStringList &names, const QVariantList &values, const QString &what)
{
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(design()->Database());
    // Only the table and column names go into the SQL text; the values are bound by position, so
    // both lists must have the same length and order.
    q.prepare(QStringLiteral("INSERT INTO ") + QLatin1String(table) + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
              QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (const QVariant &v : values)
        q.addBindValue(v);
    // Thrown, not answered, so that a failed row ends the whole load: Commit catches it and rolls
    // the step back.
    if (!q.exec())
        throw EDatabaseError(what + QStringLiteral(": ") + q.lastError().text());
    return q.lastInsertId().toInt();
}

QString fullName(const TBlockRow &r) { return textOf(r, "Block") + QLatin1Char('.') + textOf(r, "ValueName"); }

QPair<QString, QString> foldedName(const TBlockRow &r)
{
    // A pair instead of a joined text, so that a dot inside either part cannot make two different
    // names look equal.
    return {textOf(r, "Block").toCaseFolded(), textOf(r, "ValueName").toCaseFolded()};
}

} // namespace

// The block's own names (case-folded, as the case-blind comparison sees
// them) and places with the rows using them, so that a row's clash with the
// others needs no walk over every other row.
struct TBlockOwnUse {
    QHash<QPair<QString, QString>, int> names;          // -> rows bearing it
    QHash<QString, QList<QPair<int, int>>> places;      // place -> (row, bit)
    // A snapshot of the rows as they are now. Names, addresses and the PLC can change between two
    // checks, so it is built anew for a check and not kept.
    explicit TBlockOwnUse(const QList<TBlockRow> &vars)
    {
        for (int i = 0; i < vars.size(); ++i) {
            ++names[foldedName(vars[i])];
            // The row's index is stored with the place, which lets clashOf leave out the row it is
            // testing.
            for (const auto &p : placesOf(vars[i]))
                places[p.first] << qMakePair(i, p.second);
        }
    }
};

TBlockPaste::TBlockPaste(TMainForm &core, TDesignerActions &actions, const QString &file, TBlockContent content)
    : File(file), FileContent(std::move(content)), core_(core), actions_(actions)
{
    EventExpT = new TMemTable(QStringLiteral("EventExpT"));
    QList<FieldDef> defs = FindTableDef(TableHome::Clipboard, QStringLiteral("BlockExpression"))->fields;
    FieldDef use;
    use.name = QStringLiteral("Use");
    use.type = FieldType::Boolean;
    use.displayLabel = QStringLiteral("Betölt");
    // The extra fields are copied from one another, so Edited inherits read-only and hidden from
    // Failed. A change to one of them before the next copy spreads to those after it.
    FieldDef failed = use;
    failed.name = QStringLiteral("Failed");
    failed.readOnly = true;
    failed.visible = false;
    FieldDef edited = failed;
    edited.name = QStringLiteral("Edited");
    defs << use << failed << edited;
    EventExpT->SetFieldDefs(defs);
    // The check captures this object. It makes conditions edited later get the same replacement of
    // the block's variables as CheckEvents uses.
    TEventExpForm::SetTargetCheck(EventExpT, [this](const QString &t) { return CheckText(t); });
}

TBlockPaste::~TBlockPaste()
{
    // Taken off first, while the table it is registered for still exists; otherwise the
    // registration would outlive both the table and the object it captured.
    TEventExpForm::SetTargetCheck(EventExpT, {});
    delete EventExpT;
}

bool TBlockPaste::Init()
{
    // Until this turns true at the end, SetPlc and SetStart do nothing and SetNewBlock merely
    // stores the name. A failed Init leaves it false.
    initOk_ = false;
    // The working copy. Vars[i] and FileContent.Vars[i] are the same variable throughout the
    // class, so rows must not be added, removed or reordered in just one of the lists.
    Vars = FileContent.Vars;
    design_ = std::make_unique<TVarIndex>();
    try {
        design_->Load();
        QSqlQuery q(design()->Database());
        if (!q.exec(QStringLiteral("SELECT ID FROM EventGroup ORDER BY ID")))
            throw EDatabaseError(q.lastError().text());
        while (q.next())
            groups_ << q.value(0).toInt();
        if (!q.exec(QStringLiteral("SELECT ID FROM Maps")))
            throw EDatabaseError(q.lastError().text());
        while (q.next())
            maps_ << q.value(0).toInt();
    } catch (const std::exception &e) {
        core_.WErrorInfo(QStringLiteral("Hiba block betöltésekor! ") + File + QLatin1Char(' ') + ExceptionText(e));
        return false;
    }
    // The places taken by the project's own variables, gathered once; clashOf looks them up for
    // the rows of the block.
    for (const TBlockRow &r : design_->Rows())
        for (const auto &p : placesOf(r))
            occupied_[p.first] << p.second;
    // BlockT: each block of the file under a name no variable uses yet.
    QStringList given;
    for (const TBlockRow &r : FileContent.Vars) {
        const QString b = textOf(r, "Block");
        if (std::any_of(Blocks.cbegin(), Blocks.cend(), [&](const TBlockName &n) { return n.Block == b; }))
            continue;
        // The names already handed out in this loop go along, because they are not in the design
        // yet and the index alone does not know them.
        const QString n = UniqueBlockName(b, &given);
        given << n;
        Blocks << TBlockName{b, n};
    }
    // The PLC of the file's last variable when this project has it.
    const bool plcExists = !FileContent.Vars.isEmpty() &&
                           design()->ScalarValue(QStringLiteral("SELECT count(*) FROM Plc WHERE ID=?"),
                                                 {intOf(FileContent.Vars.last(), "PlcID")}).toInt() > 0;
    // Otherwise the project's lowest PLC ID is taken. A PlcID of 0 or less is turned down by
    // Refusal as soon as there are variables.
    PlcID = plcExists ? intOf(FileContent.Vars.last(), "PlcID")
                      : design()->ScalarValue(QStringLiteral("SELECT min(ID) FROM Plc")).toInt();
    for (TBlockRow &r : Vars)
        setValue(r, QStringLiteral("PlcID"), PlcID);
    // Only the proposed starts are filled in here; the word numbers in Vars stay as in the file
    // until SetStart is called.
    for (TStartField f : {TStartField::WordNo, TStartField::MNo, TStartField::INo, TStartField::IWNo})
        Start[int(f)] = Dm->GetNewAddress(PlcID, fcodeField(f));
    int lowest = INT_MAX;
    for (const TBlockRow &r : FileContent.Vars)
        lowest = std::min(lowest, intOf(r, "WordNo"));
    // One more than the lowest word number over all spaces, which SetStart evens out with its own
    // + 1. A lowest word of 100 gives 101; a block without variables gives 1.
    AddrMin = (lowest == INT_MAX ? 0 : lowest) + 1;
    // Must come before rebuildEvents, which takes the new block names from Vars through Renames.
    for (int i = 0; i < Blocks.size(); ++i)
        renameBlock(i);
    rebuildEvents();
    initOk_ = true;
    CheckEvents();
    return true;
}

void TBlockPaste::SetPlc(int plcID)
{
    if (!initOk_)
        return;
    PlcID = plcID;
    // The PLC is part of a place's key, so this changes which addresses clash. The word numbers
    // stay; only the proposed starts are asked for again.
    for (TBlockRow &r : Vars)
        setValue(r, QStringLiteral("PlcID"), plcID);
    for (TStartField f : {TStartField::WordNo, TStartField::MNo, TStartField::INo, TStartField::IWNo})
        Start[int(f)] = Dm->GetNewAddress(plcID, fcodeField(f));
}

void TBlockPaste::SetStart(TStartField field, int value)
{
    if (!initOk_)
        return;
    Start[int(field)] = value;
    // Each space keeps its distances; the block's lowest address lands on the start.
    for (int i = 0; i < Vars.size(); ++i)
        if (movedBy(field, intOf(Vars[i], "FCode")))
            setValue(Vars[i], QStringLiteral("WordNo"), intOf(FileContent.Vars[i], "WordNo") + value - AddrMin + 1);
}

QString TBlockPaste::SetNewBlock(int row, const QString &name)
{
    if (row < 0 || row >= Blocks.size())
        return {};
    if (name.size() > 1) {
        const QChar c = name[0];
        // Characters from code 128 up count as letters only when IsVarNameChar accepts them. A
        // refused name is answered with the message and nothing is changed; an empty answer means
        // no complaint.
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        c == QLatin1Char('_') || (c.unicode() >= 128 && IsVarNameChar(c));
        if (!ok)
            return QStringLiteral("A blokk nevek csak betűvel kezdődhetnek. a..z, A..Z, _");
    }
    // The order matters: the name goes to Blocks, renameBlock carries it to the variables,
    // rebuildEvents writes it into the conditions, and only then can CheckEvents judge the
    // finished texts.
    Blocks[row].NewBlock = name;
    if (initOk_) {
        renameBlock(row);
        rebuildEvents();
        CheckEvents();
    }
    return {};
}

void TBlockPaste::SetVarValue(int row, const QString &column, const QVariant &value)
{
    if (row < 0 || row >= Vars.size())
        return;
    setValue(Vars[row], column, value);
    // Of the columns set here only the name occurs in the condition texts, so other changes need
    // no rebuild.
    if (initOk_ && column.compare(QLatin1String("ValueName"), Qt::CaseInsensitive) == 0) {
        rebuildEvents();
        CheckEvents();
    }
}

void TBlockPaste::renameBlock(int row)
{
    // Rows are found by the block name in the file, which does not change, so a block can be
    // renamed any number of times.
    for (int i = 0; i < Vars.size(); ++i)
        if (textOf(FileContent.Vars[i], "Block") == Blocks[row].Block)
            setValue(Vars[i], QStringLiteral("Block"), Blocks[row].NewBlock);
}

QList<TBlockRename> TBlockPaste::Renames() const
{
    QList<TBlockRename> l;
    // One entry per variable, from its name in the file to its present one. Texts rewritten with
    // this list must therefore still carry the file's names.
    for (int i = 0; i < Vars.size(); ++i)
        l << TBlockRename{textOf(FileContent.Vars[i], "Block"), textOf(FileContent.Vars[i], "ValueName"),
                          textOf(Vars[i], "Block"), textOf(Vars[i], "ValueName")};
    return l;
}

void TBlockPaste::rebuildEvents()
{
    // Rows changed through "Módosít" stay as edited; the others are the
    // file's rows in the names of this load.
    QHash<int, TBlockRow> edited;
    QSet<int> kept;
    // False on the first call, when there is nothing to keep and all rows of the file are taken.
    // Later on, an Id missing from the table means that the row was deleted.
    bool hadRows = EventExpT->Active();
    if (hadRows)
        for (EventExpT->First(); !EventExpT->Eof(); EventExpT->Next()) {
            const int id = int(EventExpT->FieldByName(QStringLiteral("Id"))->AsInteger());
            kept.insert(id);
            if (EventExpT->FieldByName(QStringLiteral("Edited"))->AsBoolean()) {
                TBlockRow r;
                for (int f = 0; f < EventExpT->FieldCount(); ++f)
                    r.insert(EventExpT->Fields(f)->FieldName(), EventExpT->Fields(f)->Value().toQVariant());
                edited.insert(id, r);
            }
        }
    const QList<TBlockRename> renames = Renames();
    // What must survive has been read out above, before the table is closed and filled again. The
    // controls are switched off so that they do not follow the half-filled table.
    EventExpT->DisableControls();
    EventExpT->Close();
    EventExpT->Open();
    for (const TBlockRow &file : FileContent.Exps) {
        const int id = intOf(file, "Id");
        if (hadRows && !kept.contains(id))
            continue;   // deleted with "Töröl"
        TBlockRow r = edited.value(id, file);
        // An unedited row starts from the file's text again on each rebuild, since Renames leads
        // from the file's names. A text already rewritten no longer holds them, and a second
        // renaming would find nothing to replace.
        if (!edited.contains(id)) {
            for (const char *c : {"ExpOn", "ExpOff"}) {
                QString t = textOf(r, c);
                RewriteBlockRefs(t, renames);
                setValue(r, QLatin1String(c), t);
            }
            for (const char *c : {"StrOn", "StrOff"}) {
                QString t = textOf(r, c);
                RewriteBracedBlockRefs(t, renames);
                setValue(r, QLatin1String(c), t);
            }
            // A group or map this project lacks: the first group, no map.
            if (!groups_.contains(intOf(r, "EventGroupID")))
                setValue(r, QStringLiteral("EventGroupID"), groups_.isEmpty() ? QVariant() : QVariant(groups_.first()));
            if (!maps_.contains(intOf(r, "MapID")))
                setValue(r, QStringLiteral("MapID"), QVariant());
            setValue(r, QStringLiteral("Use"), true);
        }
        EventExpT->Append();
        for (int f = 0; f < EventExpT->FieldCount(); ++f) {
            TField *field = EventExpT->Fields(f);
            const QVariant v = BlockValue(r, field->FieldName());
            // Null values are not assigned, so the field stays as Append left it.
            if (!v.isNull())
                field->SetValue(Variant::fromQVariant(v));
        }
        EventExpT->Post();
    }
    EventExpT->First();
    EventExpT->EnableControls();
}

void TBlockPaste::CheckEvents()
{
    if (!EventExpT->Active())
        return;
    // The loop moves the table's cursor, so the current row is remembered and set back at the end;
    // an empty table has none to restore.
    const int keep = EventExpT->RecNo();
    for (EventExpT->First(); !EventExpT->Eof(); EventExpT->Next()) {
        bool failed = false;
        for (const char *c : {"ExpOn", "ExpOff"}) {
            QString t = EventExpT->FieldByName(QLatin1String(c))->AsString();
            if (t.trimmed().isEmpty())
                continue;
            // CalcValueChange answers true when the text cannot be calculated. One bad expression
            // is enough to mark the row, and the second is then not tried; blank ones are passed
            // over.
            failed = failed || core_.CalcValueChange(CheckText(t));
        }
        // Written only on a change, which spares the table an edit and a post for rows whose state
        // is the same.
        if (EventExpT->FieldByName(QStringLiteral("Failed"))->AsBoolean() != failed) {
            EventExpT->Edit();
            EventExpT->FieldByName(QStringLiteral("Failed"))->SetAsBoolean(failed);
            EventExpT->Post();
        }
    }
    if (keep > 0)
        EventExpT->SetRecNo(keep);
}

QString TBlockPaste::CheckText(const QString &text) const
{
    // The block's variables do not exist in the project before the load, so an expression naming
    // them could not be calculated. They are replaced by 0 for the check, and looked up by their
    // new names because the texts are already rewritten.
    QList<TBlockRename> asZero;
    for (const TBlockRow &v : Vars)
        asZero << TBlockRename{textOf(v, "Block"), textOf(v, "ValueName"), QString(), QStringLiteral("0")};
    QString t = text;
    RewriteBlockRefs(t, asZero);
    return t;
}

TBlockPaste::TClash TBlockPaste::ClashOf(int row) const
{
    if (row < 0 || row >= Vars.size())
        return TClash::None;
    // Builds the index for a single row; Refusal builds it once and goes through all rows with it.
    return clashOf(row, TBlockOwnUse(Vars));
}

TBlockPaste::TClash TBlockPaste::clashOf(int row, const TBlockOwnUse &own) const
{
    const TBlockRow &r = Vars[row];
    const QString block = textOf(r, "Block"), name = textOf(r, "ValueName");
    // Names are tested before addresses and the project before the block, and the first hit is
    // answered. A row with both kinds of clash thus shows the name until that is resolved.
    if (design_ && design_->NameUsed(block, name))
        return TClash::Name;
    // The row itself counts as one, so only a second bearer makes a clash.
    if (own.names.value(foldedName(r)) > 1)
        return TClash::Name;
    const auto places = placesOf(r);
    for (const auto &p : places)
        if (clashes(occupied_.value(p.first), p.second))
            return TClash::Address;
    for (const auto &p : places)
        for (const auto &[other, bit] : own.places.value(p.first))
            if (other != row && (bit < 0 || p.second < 0 || bit == p.second))
                return TClash::Address;
    return TClash::None;
}

QString TBlockPaste::Refusal(bool withVariables) const
{
    // Without variables none are inserted, so neither their names nor their addresses can be in
    // the way. An empty answer means that the load may go on.
    if (withVariables) {
        if (!Vars.isEmpty() && PlcID <= 0)
            return QStringLiteral("Nem adott meg plc nevet.");
        const TBlockOwnUse own(Vars);
        for (int i = 0; i < Vars.size(); ++i)
            switch (clashOf(i, own)) {
            case TClash::Name:
                return QStringLiteral("Már létezik ezzel a névvel változó. Nem lehet két azonos nevű ugyanabban a blokkban!\r") +
                       fullName(Vars[i]);
            case TClash::Address: return QStringLiteral("A változó címe már foglalt: ") + fullName(Vars[i]);
            default: break;
            }
    }
    if (WithEventExpression && EventExpT->Active())
        for (int i = 0; i < EventExpT->RecordCount(); ++i) {
            const int use = EventExpT->FieldByName(QStringLiteral("Use"))->Index();
            const int failed = EventExpT->FieldByName(QStringLiteral("Failed"))->Index();
            if (EventExpT->FieldValue(i, use).toBool() && EventExpT->FieldValue(i, failed).toBool())
                return QStringLiteral("Hibás esemény feltétel: ") +
                       EventExpT->FieldValue(i, EventExpT->FieldByName(QStringLiteral("ExpOn"))->Index()).toString();
        }
    return {};
}

bool TBlockPaste::commitIn(bool withVariables, QList<int> &newVars, QList<int> &newExps)
{
    // Variables come first because the controls and conditions refer to them; this map carries
    // their new IDs on. Failures leave this method as exceptions, and the lists of new IDs fill up
    // as the rows are inserted.
    QHash<int, int> newIdOf;   // the file's variable IDs -> the new rows'
    const QList<FieldDef> &valueDefs = Dm->ValuesSetsT->FieldDefs();
    if (withVariables) {
        if (ProgressMax)
            ProgressMax(int(FileContent.Controls.size() + Vars.size()));
        int step = 0;
        for (const TBlockRow &r : Vars) {
            QStringList names;
            QVariantList values;
            for (const FieldDef &f : valueDefs)
                if (f.stored() && !f.isAutoInc()) {
                    const QVariant v = BlockValue(r, f.name);
                    // A column the row does not have is left out of the INSERT so that the
                    // database's default applies, whereas a null the row does hold is written as
                    // null.
                    if (v.isNull() && !r.contains(f.name))
                        continue;
                    names << f.name;
                    values << v;
                }
            const int id = insertRow("ValuesSets", names, values, fullName(r));
            // The working row still has the ID from the file. If the file's 12 is inserted as 305,
            // columns holding 12 are set to 305 below.
            newIdOf.insert(intOf(r, "ID"), id);
            newVars << id;
            if (Progress)
                Progress(++step);
        }
    }
    // The controls: references rewritten, ID-named variables followed.
    TMemTable clip(QStringLiteral("BlockClipT"));
    QList<FieldDef> clipDefs = FindTableDef(TableHome::Clipboard, QStringLiteral("ClipBoard"))->fields;
    for (FieldDef &f : clipDefs)
        if (f.isAutoInc())
            f.type = FieldType::Integer;   // the rows keep their IDs: containers find their contents
    clip.SetFieldDefs(clipDefs);
    clip.Open();
    const QList<TBlockRename> renames = Renames();
    for (const TBlockRow &file : FileContent.Controls) {
        TBlockRow r = file;
        // Without new variables the references stay as in the file and mean whatever bears those
        // names in this project.
        if (withVariables) {
            for (const QString &c : ExpressionColumnsOf(QStringLiteral("Controls"))) {
                QString t = textOf(r, c.toLatin1().constData());
                if (!t.isEmpty() && RewriteBlockRefs(t, renames))
                    setValue(r, c, t);
            }
            for (const char *g : {"Gradient0", "Gradient45", "Gradient90", "Gradient135", "Gradient180", "Gradient225",
                                  "Gradient270", "Gradient315"})
                if (newIdOf.contains(intOf(r, g)))
                    setValue(r, QLatin1String(g), newIdOf.value(intOf(r, g)));
            // Alignment is treated as a variable's ID for this control type only; for others it
            // must not be translated, even if the number happens to be in the map.
            if (textOf(r, "ControlType") == QLatin1String("8") && newIdOf.contains(intOf(r, "Alignment")))
                setValue(r, QStringLiteral("Alignment"), newIdOf.value(intOf(r, "Alignment")));
        }
        clip.Append();
        for (int f = 0; f < clip.FieldCount(); ++f) {
            const QVariant v = BlockValue(r, clip.Fields(f)->FieldName());
            if (!v.isNull())
                clip.Fields(f)->SetValue(Variant::fromQVariant(v));
        }
        clip.Post();
    }
    core_.FCopyAlign = 5;
    // A refused paste is turned into an exception, so that the variables inserted above are rolled
    // back with it.
    if (!actions_.pasteRows(&clip))
        throw EDatabaseError(QStringLiteral("a vezérlők nem illeszthetők be"));
    // The conditions.
    if (WithEventExpression && EventExpT->Active()) {
        // The file's own rows by Id, needed because the table holds the texts already rewritten to
        // the new names.
        QHash<int, TBlockRow> fileRows;
        for (const TBlockRow &e : FileContent.Exps)
            fileRows.insert(intOf(e, "Id"), e);
        for (EventExpT->First(); !EventExpT->Eof(); EventExpT->Next()) {
            if (!EventExpT->FieldByName(QStringLiteral("Use"))->AsBoolean())
                continue;
            QStringList names;
            QVariantList values;
            const int id = int(EventExpT->FieldByName(QStringLiteral("Id"))->AsInteger());
            const bool edited = EventExpT->FieldByName(QStringLiteral("Edited"))->AsBoolean();
            for (const FieldDef &f : Dm->EventExpT->FieldDefs()) {
                if (!f.stored() || f.isAutoInc())
                    continue;
                TField *src = EventExpT->FindField(f.name);
                // A column the table does not have is left out of the INSERT.
                if (!src)
                    continue;
                QVariant v = src->Value().toQVariant();
                // Without new variables the texts stay as the file has them.
                if (!withVariables && !edited &&
                    (f.name == QLatin1String("ExpOn") || f.name == QLatin1String("ExpOff") || f.name == QLatin1String("StrOn") ||
                     f.name == QLatin1String("StrOff")))
                    v = BlockValue(fileRows.value(id), f.name);
                names << f.name;
                values << v;
            }
            newExps << insertRow("EventExp", names, values, QStringLiteral("EventExp"));
        }
    }
    return true;
}

bool TBlockPaste::Commit(bool withVariables, QString *error)
{
    // Checked here as well, whatever the dialog did before, and ahead of BeginStep, so that a
    // refusal leaves no step behind.
    const QString refusal = Refusal(withVariables);
    if (!refusal.isEmpty()) {
        UserPrompt().ShowMessage(refusal);
        if (error)
            *error = refusal;
        return false;
    }
    TDesignHistory &h = actions_.History();
    // If no step can begin, nothing has been written and there is nothing to roll back.
    if (!h.BeginStep(QStringLiteral("Térképblokk betöltése ") + File, true)) {
        if (error)
            *error = QStringLiteral("no step");
        return false;
    }
    QList<int> newVars, newExps;
    try {
        commitIn(withVariables, newVars, newExps);
        // Inside the try, so that a failing commit takes the same way back as a failing insert.
        h.CommitStep();
    } catch (const std::exception &e) {
        h.RollbackStep();
        // After the rollback the pasted controls no longer exist, so the list must not keep them
        // for later use.
        actions_.pasted_.clear();
        const QString text = QStringLiteral("Hiba block betöltésekor! ") + File + QLatin1Char(' ') + ExceptionText(e);
        core_.WErrorInfo(text);
        WriteLog(text);
        UserPrompt().ShowMessage(text);
        if (error)
            *error = text;
        return false;
    }
    // The runtime follows only what was committed; the list is read again
    // unless following the new rows did that already.
    Dm->FollowStoredVariables(newVars, {});
    // The first new ID stands for all of them: if the list already finds it, the rows were added
    // while being followed. With no new variables the list is read again in any case.
    if (Dm->ValuesSetsT->Active() &&
        (newVars.isEmpty() || Dm->ValuesSetsT->Lookup(QStringLiteral("ID"), {Variant(qint64(newVars.first()))}, QStringLiteral("ID")).isNull()))
        Dm->ValuesSetsT->Requery();
    // After the variables, since the conditions may name the ones just loaded.
    Dm->FollowStoredConditions(newExps, {});
    actions_.afterPaste();
    return true;
}

// --- the menu items -------------------------------------------------------------------

namespace {

// A chosen file's folder becomes the block folder (and the ini's).
void rememberFolder(TMainForm &core, const QString &file)
{
    const QString dir = QFileInfo(file).absolutePath();
    // Compared as folders, so the ini file is written only when the folder really changes.
    if (QDir(dir) == QDir(core.BlockDir))
        return;
    core.BlockDir = dir;
    IniFile().WriteString(QStringLiteral("BLOCK"), QStringLiteral("DIR"), dir);
}

} // namespace

void TDesignerActions::BlockSaveMenuClick()
{
    if (!core_->TervezoModStatus || view_->Selection().IsEmpty())
        return;
    // An empty file name gives the block folder itself as the dialog's starting point.
    QString file = QDir(core_->BlockDir).filePath(QString());
    if (!UserPrompt().SaveFileName(QStringLiteral("Térkép blokk mentése"), kBlockFilter, file) || file.isEmpty())
        return;
    // Added before the test for an existing file, so that the question is about the file really
    // written: "plan" becomes "plan.tvblk", while a name with another suffix is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".tvblk");
    rememberFolder(*core_, file);
    if (QFileInfo::exists(file) &&
        !UserPrompt().AskYesNo(QStringLiteral("A block már létezik. Felülírható?\r") + file))
        return;
    SaveBlock(file);
}

bool TDesignerActions::SaveBlock(const QString &file)
{
    QList<int> ids;
    // The error prefix is handed over, and nothing more is reported here on failure.
    if (!selectedWithContents(ids, QStringLiteral("Hiba block mentésekor! ") + file + QLatin1Char(' ')))
        return false;
    QString error;
    try {
        TVarIndex vars;
        vars.Load();
        TBlockCollector collector(*core_, vars);
        QHash<int, TBlockRow> rows;
        QSqlQuery q(design()->Database());
        if (!q.exec(QStringLiteral("SELECT * FROM Controls")))
            throw EDatabaseError(q.lastError().text());
        // A set for the quick test while reading the table; the list itself is still needed for
        // its order.
        const QSet<int> wanted(ids.cbegin(), ids.cend());
        while (q.next()) {
            const int id = q.value(QStringLiteral("ID")).toInt();
            if (!wanted.contains(id))
                continue;
            TBlockRow r;
            for (int i = 0; i < q.record().count(); ++i)
                r.insert(q.record().fieldName(i), q.value(i));
            rows.insert(id, r);
        }
        // Added in the order of the selection list, not in that of the query. An ID without a
        // stored row is passed over.
        for (int id : ids)
            if (rows.contains(id))
                collector.AddControl(rows.value(id));
        QSqlQuery e(design()->Database());
        if (!e.exec(QStringLiteral("SELECT * FROM EventExp ORDER BY ID")))
            throw EDatabaseError(e.lastError().text());
        QList<TBlockRow> exps;
        while (e.next()) {
            TBlockRow r;
            for (int i = 0; i < e.record().count(); ++i)
                r.insert(e.record().fieldName(i), e.value(i));
            exps << r;
        }
        // The collector gets all of the project's conditions, and only after the controls have
        // been added.
        collector.AddConditions(exps);
        // A failed write does not return here but falls through to the same report as an
        // exception, with the reason in `error`.
        if (WriteBlockFile(file, collector.Content, &error))
            return true;
    } catch (const std::exception &ex) {
        error = ExceptionText(ex);
    }
    const QString text = QStringLiteral("Hiba block mentésekor! ") + file + QLatin1Char(' ') + error;
    core_->WErrorInfo(text);
    WriteLog(text);
    return false;
}

void TDesignerActions::BlockLoadMenuClick()
{
    if (!core_->TervezoModStatus)
        return;
    QString file = QDir(core_->BlockDir).filePath(QString());
    if (!UserPrompt().OpenFileName(QStringLiteral("Térkép blokk betöltése"), kBlockFilter, file) || file.isEmpty())
        return;
    rememberFolder(*core_, file);
    // Tested again after the dialog because the answered name need not belong to an existing file.
    if (!QFileInfo::exists(file)) {
        core_->WErrorInfo(QStringLiteral("A block fájl nem létezik. ") + file);
        return;
    }
    LoadBlock(file);
}

void TDesignerActions::LoadBlock(const QString &file)
{
    TBlockContent content;
    QString reason;
    if (!ReadBlockFile(file, content, &reason)) {
        const QString text = QStringLiteral("Hiba block betöltésekor! ") + file + QLatin1Char(' ') + reason;
        core_->WErrorInfo(text);
        WriteLog(text);
        UserPrompt().ShowMessage(text);
        return;
    }
    // The content is moved into the object and must not be used here afterwards. The object is
    // shared because the window's callback holds it beyond this method.
    auto dialog = std::make_shared<TBlockPaste>(*core_, *this, file, std::move(content));
    // Init has already reported its own failure. Without a dialog plugged in, nothing is loaded.
    if (!dialog->Init() || !BlockPasteDialog)
        return;
    // The dialog's window commits itself (OK stays refused while a clash
    // remains); the shared logic lives until it answers.
    BlockPasteDialog(*dialog, [dialog](int) {});
}

} // namespace tv
