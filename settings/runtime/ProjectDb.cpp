/*
 * Saves the open design database under a new name and restarts on the copy, or appends rows of
 * chosen tables from another project to the open one. An import opens the other file through
 * TSource, reads and checks a whole source table with ReadSource, and only then appends its rows
 * inside InTransaction. Colour schemas must come before caption schemas, which take over their new
 * IDs. Charts come last, over the separate saved-data connection. The names of the tables that did
 * come in are returned.
 */
#include "settings/runtime/ProjectDb.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/DataConnectionSetup.h"
#include "database/Dm.h"
#include "database/Maintenance.h"
#include "database/TorzsEdit.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/ColorSchema.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <memory>

namespace tv {

namespace {

// Answers 0 when no user dataset is open, it has no row, or Rights is missing or null. Both menu
// commands compare the result with exactly 100, so all those cases end them without a message.
int LoggedInRights()
{
    if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
        return 0;
    const TField *f = Dm->UserNowT->FindField(QStringLiteral("Rights"));
    return f && !f->IsNull() ? int(f->AsInteger()) : 0;
}

QString FolderOf(const QFileInfo &fi)
{
    // absolutePath() ends with a slash only for a root folder, hence the test: "/data/p.accdb"
    // gives "/data/" and "/p.accdb" gives "/", not "//". Callers append a file name straight to
    // the result.
    QString folder = fi.absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A failure of one table: its name, the column (when one) and the reason.
struct ETableImport : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const QString &text) { throw ETableImport(text.toStdString()); }

// A private read-only connection to an import source; closed with the object.
class TSource {
public:
    explicit TSource(const QString &file)
        : conn_(QStringLiteral("ImportSource_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        conn_.SetConnectionString(QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + file
                                  + QStringLiteral(";Mode=Read"));
        conn_.Open();
    }
    TConnection &Connection() { return conn_; }

private:
    TConnection conn_;
};

// Every row of the source table of `target`'s name, read before anything is
// written (the source may be the open file itself), checked against what
// the target can take.
std::unique_ptr<TSqlQuery> ReadSource(TSource &src, TSqlTable &target)
{
    const QString table = target.TableName();
    if (!src.Connection().TableExists(table))
        Fail(QStringLiteral("A forrásban nincs ilyen tábla."));
    auto q = std::make_unique<TSqlQuery>(QStringLiteral("ImportSourceQ"), &src.Connection());
    q->SetSQL(QStringLiteral("SELECT * FROM ") + src.Connection().Dialect().quoteIdentifier(table));
    q->Open();
    for (const FieldDef &def : target.FieldDefs()) {
        if (!def.stored() || def.isAutoInc())
            continue;
        TField *s = q->FindField(def.name);
        if (!s) {
            // A missing column stops the table only when the target requires it and has no
            // default; otherwise the import goes on without it.
            if (def.required && def.defaultValue.isNull())
                Fail(def.name + QStringLiteral(" oszlop hiányzik a forrásból."));
            continue;
        }
        for (q->First(); !q->Eof(); q->Next()) {
            const Variant v = s->Value();
            // Null is not tested, even for a required column; whether it is accepted is up to the
            // target's Post().
            if (v.isNull())
                continue;
            // Numbers are judged by their trimmed text: " 12 " fits an integer column, "12.5" does
            // not but fits a float one. A text column of size 10 refuses 11 characters, and with
            // size 0 the length is not checked.
            bool ok = true;
            if (IsIntegerType(def.type) || def.type == FieldType::Boolean)
                v.toString().trimmed().toLongLong(&ok);
            else if (IsFloatType(def.type))
                v.toString().trimmed().toDouble(&ok);
            else if (def.type == FieldType::String && def.size > 0)
                ok = v.toString().size() <= def.size;
            if (!ok)
                Fail(def.name + QStringLiteral(": a cél nem tudja felvenni ezt az értéket: ") + v.toString());
        }
    }
    q->First();
    return q;
}

void OpenIfClosed(TDataSet &ds)
{
    if (!ds.Active())
        ds.Open();
}

// Appends the source's current row through the target's rules.
void AppendCopy(TDataSet &target, const TDataSet &source)
{
    target.Append();
    CopyRecordFields(target, source);
    target.Post();
}

// One table (with its details) in one transaction of `conn`: on failure the
// rows are rolled back, the targets reread and the failure reported.
bool InTransaction(TConnection &conn, const QString &table, const QList<TDataSet *> &targets,
                   const std::function<void()> &work)
{
    // Tells a failed BeginTrans, which leaves nothing to roll back, from a failure inside the
    // work.
    bool began = false;
    try {
        conn.BeginTrans();
        began = true;
        work();
        conn.CommitTrans();
        return true;
    } catch (const std::exception &e) {
        // Pending edits are cancelled before the rollback, in the order of the list;
        // ImportWithDetails names the detail first, so it is cancelled before its master. The
        // inner catches keep a second failure from hiding the one reported below.
        for (TDataSet *t : targets)
            try {
                if (t->State() != DataSetState::Browse)
                    t->Cancel();
            } catch (...) {
            }
        if (began)
            try {
                conn.RollbackTrans();
            } catch (...) {
            }
        // The rollback works in the database, while the open datasets may still hold the appended
        // rows, so they are closed and opened again to show what is really stored.
        for (TDataSet *t : targets)
            try {
                if (t->Active()) {
                    t->Close();
                    t->Open();
                }
            } catch (...) {
            }
        ErrorInfo(table + QStringLiteral(" import hiba. ") + ExceptionText(e));
        return false;
    }
}

// Each master row of the source followed at once by its detail rows, so the
// detail's before-post rule links them to the new master row.
void ImportWithDetails(TSource &src, TConnection &conn, TSqlTable &master, TSqlTable &detail, const QString &link,
                       const QString &errorName, QStringList &done)
{
    try {
        OpenIfClosed(master);
        OpenIfClosed(detail);
        // Both tables are read and checked before the transaction starts, so an unfit detail value
        // stops the import before any master row is written.
        auto masters = ReadSource(src, master);
        auto details = ReadSource(src, detail);
        if (InTransaction(conn, errorName, {&detail, &master}, [&] {
                for (masters->First(); !masters->Eof(); masters->Next()) {
                    AppendCopy(master, *masters);
                    // This is the ID in the source, not the new one. With a source master 7 posted
                    // as 31, the details are still picked by link value 7, and the target's own
                    // rule then ties them to 31.
                    const qint64 id = masters->FieldByName(QStringLiteral("ID"))->AsInteger();
                    OpenIfClosed(detail);
                    // The whole detail query is scanned again for each master, so 10 masters and
                    // 200 details take 2000 comparisons. Details whose link matches no master are
                    // left out.
                    for (details->First(); !details->Eof(); details->Next())
                        if (details->FieldByName(link)->AsInteger() == id)
                            AppendCopy(detail, *details);
                }
            }))
            done << master.TableName() << detail.TableName();
    } catch (const std::exception &e) {
        ErrorInfo(errorName + QStringLiteral(" import hiba. ") + ExceptionText(e));
    }
}

} // namespace

QString ProjectDbTarget(const QString &chosen, const QString &dataQuestion)
{
    // completeBaseName() drops only the last extension, so "plantData.accdb" is tested as "DATA"
    // and brings up the question, while ".accdb" has an empty base name and is refused.
    QFileInfo fi(chosen);
    if (chosen.isEmpty() || fi.completeBaseName().isEmpty())
        return {};
    if (fi.completeBaseName().right(4).toUpper() == QLatin1String("DATA") &&
        !UserPrompt().AskYesNo(dataQuestion, TUserPrompt::Kind::Warning))
        return {};
    if (fi.suffix().isEmpty())
        fi = QFileInfo(chosen + QStringLiteral(".accdb"));
    return fi.absoluteFilePath();
}

bool SameDbFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    // canonicalFilePath() resolves links but returns an empty string for a missing file, which
    // would make any two missing files equal; the cleaned absolute path is used in that case.
    const QString ca = fa.exists() ? fa.canonicalFilePath() : QDir::cleanPath(fa.absoluteFilePath());
    const QString cb = fb.exists() ? fb.canonicalFilePath() : QDir::cleanPath(fb.absoluteFilePath());
    return ca == cb;
}

void WriteProjectDb(const QString &file)
{
    const QFileInfo fi(file);
    IniFile().WriteString(QStringLiteral("Database"), QStringLiteral("Path"), FolderOf(fi));
    IniFile().WriteString(QStringLiteral("Database"), QStringLiteral("Name"), fi.fileName());
}

QString SavedDataFileOf(const QString &designFile)
{
    const QFileInfo fi(designFile);
    return FolderOf(fi) + DataDbNames(fi.fileName()).DataDbName;
}

TProjectDbFiles::TProjectDbFiles(TProjectDbHost host) : host_(std::move(host)) {}
TProjectDbFiles::~TProjectDbFiles() = default;

void TProjectDbFiles::SaveAsDbClick()
{
    if (LoggedInRights() != 100 || !host_.SaveDb)
        return;
    QString chosen;
    if (!host_.SaveDb(DbPath, DbName, chosen))
        return;
    const QString target = ProjectDbTarget(
        chosen, QStringLiteral("Ez úgy néz ki mintha egy adat fájl volna. Biztos hogy így akarod menteni?"));
    if (target.isEmpty())
        return;
    // Asked of the name that will be written, so an added extension never
    // overwrites a file unasked.
    if (QFileInfo::exists(target) &&
        UserPrompt().MessageBoxFlags(QStringLiteral("Ilyen nevű fájl már létezik! ") + target
                                         + QStringLiteral("\rFelülírod?"),
                                     QStringLiteral("Figyelem!"), 4 | 0x30 | 0x100) != 6)
        return;
    const QString open = DbPath + DbName;
    // Saving onto the open file would copy it over itself, so the command ends without a message.
    if (SameDbFile(target, open))
        return;
    QString error;
    if (!CopyDatabaseFile(open, target, &error)) {
        ErrorInfo(QStringLiteral("A mentés nem sikerült: ") + target + QLatin1Char(' ') + error);
        return;
    }
    // The ini is changed only after the copy succeeded; after a failed copy it still names the old
    // database.
    WriteProjectDb(target);
    LogUserEvent(QStringLiteral("Adatbázis mentés más néven: ") + target);
    if (Dm && Dm->Connection && Dm->Connection->Connected() && host_.Restart)
        host_.Restart();
}

TDataSet *TProjectDbFiles::ImportDataT()
{
    // The table is created at the first call and then kept, so the pointer stays valid as long as
    // this object lives. The field names have to match those blzatimport1Click looks up.
    if (!importData_) {
        auto t = std::make_unique<TMemTable>(QStringLiteral("ImportDataT"));
        auto field = [](const char *name, const char *label) {
            FieldDef f = BoolField(QString::fromUtf8(name));
            f.displayLabel = QString::fromUtf8(label);
            return f;
        };
        t->SetFieldDefs({field("ColorSchema", "Színsémák importálása?"), field("TextSchema", "Szövegsémák importálása?"),
                         field("Urlap", "Űrlapok importálása?"), field("Telefon", "Telefonszámok importálása?"),
                         field("Users", "Felhasználók importálása?"), field("Grafikonok", "")});
        importData_ = std::move(t);
    }
    return importData_.get();
}

void TProjectDbFiles::blzatimport1Click()
{
    if (LoggedInRights() != 100 || !host_.OpenDb || !Dm)
        return;
    QString chosen;
    if (!host_.OpenDb(DbPath, QString(), true, chosen) || chosen.isEmpty())
        return;
    if (!QFileInfo(chosen).isFile()) {
        ErrorInfo(QStringLiteral("Could not find file '") + chosen + QStringLiteral("'."));
        return;
    }
    TDataSet *t = ImportDataT();
    try {
        if (!t->Active())
            t->Open();
        // TorzsNewRecord returns true with the accepted row current, which is the row the lambda
        // below reads; false ends the command with nothing imported.
        if (!TorzsNewRecord(t))
            return;
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
        return;
    }
    auto on = [t](const char *name) { return t->FieldByName(QString::fromUtf8(name))->AsBoolean(); };
    TImportChoice c;
    c.ColorSchema = on("ColorSchema");
    c.TextSchema = on("TextSchema");
    c.Urlap = on("Urlap");
    c.Telefon = on("Telefon");
    c.Users = on("Users");
    c.Grafikonok = on("Grafikonok");
    const QStringList tables = Import(chosen, c);
    if (!tables.isEmpty())
        LogUserEvent(QStringLiteral("Táblázat import: ") + chosen + QLatin1Char(' ') + tables.join(QStringLiteral(", ")));
}

QStringList TProjectDbFiles::Import(const QString &file, const TImportChoice &choice)
{
    QStringList done;
    if (!Dm || !Dm->Connection)
        return done;
    std::unique_ptr<TSource> design;
    try {
        design = std::make_unique<TSource>(file);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Táblázat import hiba. ") + file + QLatin1Char(' ') + ExceptionText(e));
        return done;
    }
    // A caption schema's colour schema follows the colour schemas of this run.
    QHash<qint64, Variant> colorIds;

    // The after function runs between the copy and Post(), so it can still change copied values
    // before the row is stored.
    auto plain = [&](TSqlTable *target, bool chosen, const std::function<void(TDataSet &, const TDataSet &)> &after) {
        if (!chosen || !target)
            return;
        const QString table = target->TableName();
        try {
            OpenIfClosed(*target);
            auto src = ReadSource(*design, *target);
            // Maps source IDs to new IDs, which are read after Post(). It reaches colorIds only
            // when the transaction succeeded, so IDs of rolled-back rows are never handed to the
            // caption schemas.
            QHash<qint64, Variant> ids;
            if (InTransaction(*Dm->Connection, table, {target}, [&] {
                    for (src->First(); !src->Eof(); src->Next()) {
                        target->Append();
                        CopyRecordFields(*target, *src);
                        if (after)
                            after(*target, *src);
                        target->Post();
                        if (const TField *sid = src->FindField(QStringLiteral("ID")))
                            ids.insert(sid->AsInteger(), target->FieldByName(QStringLiteral("ID"))->Value());
                    }
                })) {
                done << table;
                if (target == Dm->ColorSchemaT)
                    colorIds = ids;
            }
        } catch (const std::exception &e) {
            ErrorInfo(table + QStringLiteral(" import hiba. ") + ExceptionText(e));
        }
    };

    plain(Dm->ColorSchemaT, choice.ColorSchema, {});
    plain(Dm->CaptionSchemaT, choice.TextSchema, [&](TDataSet &target, const TDataSet &src) {
        // If colour schema 3 of the source was stored as 12, a caption schema that pointed to 3
        // now gets 12. Without an entry in colorIds the copied value stays.
        const TField *s = src.FindField(QStringLiteral("ColorSchemaID"));
        TField *t = target.FindField(QStringLiteral("ColorSchemaID"));
        if (s && t && !s->IsNull() && colorIds.contains(s->AsInteger()))
            t->SetValue(colorIds.value(s->AsInteger()));
    });

    if (choice.Urlap && Dm->UrLapT && Dm->UrLapListT) {
        ImportWithDetails(*design, *Dm->Connection, *Dm->UrLapT, *Dm->UrLapListT, QStringLiteral("UrlapID"),
                          Dm->UrLapT->TableName(), done);
    }

    plain(Dm->TelefonT, choice.Telefon, {});
    plain(Dm->UserT, choice.Users, {});
    design.reset();

    if (Dm->ColorSchemaList && Dm->ColorSchemaT && choice.ColorSchema)
        try {
            Dm->ColorSchemaList->Update(*Dm->ColorSchemaT);
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
        }

    if (choice.Grafikonok && Dm->GrafikonT && Dm->GrafikonLinesT && Dm->ConnectData) {
        // Charts go to ConnectData in a transaction of their own. If the saved-data file cannot be
        // opened, the tables already brought in stay and are still returned.
        const QString dataFile = SavedDataFileOf(file);
        std::unique_ptr<TSource> data;
        try {
            data = std::make_unique<TSource>(dataFile);
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("Grafikon import hiba. ") + dataFile + QLatin1Char(' ') + ExceptionText(e));
            return done;
        }
        ImportWithDetails(*data, *Dm->ConnectData, *Dm->GrafikonT, *Dm->GrafikonLinesT, QStringLiteral("GrafikonID"),
                          QStringLiteral("Grafikon"), done);
    }
    return done;
}

} // namespace tv
