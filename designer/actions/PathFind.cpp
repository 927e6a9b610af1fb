// The picture folders' relocation: listing, rewriting entries and the safe move.
#include "designer/actions/PathFind.h"
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>

namespace tv {

namespace {

// A Size of -1 means the file could not be read; 0 is a valid empty file.
struct TFileSum {
    qint64 Size = -1;
    QByteArray Sha;
};

// Size is set only after the whole file has been hashed, so a failed open or read returns the -1
// state and never a partial sum.
TFileSum Sum(const QString &path)
{
    TFileSum s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return s;
    s.Size = f.size();
    s.Sha = h.result();
    return s;
}

// The check on Size keeps two unreadable files from counting as equal, as both would have -1 and
// an empty hash.
bool SameBytes(const TFileSum &a, const TFileSum &b) { return a.Size >= 0 && a.Size == b.Size && a.Sha == b.Sha; }

struct TMove {
    QString From;   // the existing old file; empty when the old folder is gone
    QString To;
};

} // namespace

TPictureLines TPictureLines::Split(const QString &text)
{
    TPictureLines l;
    // The separator changes only when the text has bare line feeds and no CR LF at all. Mixed text
    // such as a CR LF b LF c still splits into three lines but keeps the default separator. Blank
    // lines are kept, so the other lines hold their places.
    if (!text.contains(QStringLiteral("\r\n")) && text.contains(QLatin1Char('\n')))
        l.Separator = QStringLiteral("\n");
    l.Lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    return l;
}

QString PictureFileOfLine(const QString &line)
{
    // Only the part before the first semicolon is the file: "a.bmp;2" gives "a.bmp".
    const int semi = line.indexOf(QLatin1Char(';'));
    return (semi >= 0 ? line.left(semi) : line).trimmed();
}

QString RelocatePictureLine(const QString &line, const QList<TPathRow> &rows)
{
    const QString file = PictureFileOfLine(line);
    if (file.isEmpty())
        return line;
    const QString key = NormalizeStoredPath(file);
    const TPathRow *best = nullptr;
    int bestLen = -1;
    for (const TPathRow &r : rows) {
        const QString folder = NormalizeStoredFolder(r.Path);
        if (!folder.isEmpty() && folder.size() > bestLen && key.startsWith(folder, Qt::CaseInsensitive)) {
            best = &r;
            bestLen = int(folder.size());
        }
    }
    // Tested after the search, not during it: a subfolder whose row is unchanged or blank keeps
    // its files in place even when its parent folder's row moves.
    if (!best || best->NewPath.trimmed().isEmpty() || best->NewPath == best->Path)
        return line;
    // The rest keeps its stored text: normalising changes only the beginning.
    const QString rest = file.right(key.size() - bestLen);
    QString head = best->NewPath.trimmed();
    // A missing end separator follows the style of the new path: /srv/pics gets a slash, D:\New a
    // backslash, and a path with neither gets a backslash.
    if (!head.endsWith(QLatin1Char('\\')) && !head.endsWith(QLatin1Char('/')))
        head += head.contains(QLatin1Char('/')) && !head.contains(QLatin1Char('\\')) ? QLatin1Char('/') : QLatin1Char('\\');
    const int semi = line.indexOf(QLatin1Char(';'));
    return head + rest + (semi >= 0 ? line.mid(semi) : QString());
}

TPathFind::TPathFind(TMainForm *core, TConnection *design) : core_(core), design_(design) {}

bool TPathFind::rightsOk(QString *error) const
{
    // FormCreate and Apply both call this first, which is why readControls can use design_ without
    // a null check.
    if (core_ && core_->Admin100 && design_)
        return true;
    if (error)
        *error = QStringLiteral("Ehhez nincs jogosultsága.");
    return false;
}

QList<TPathFind::TControlLines> TPathFind::readControls()
{
    QList<TControlLines> out;
    QSqlQuery q = design_->Prepare(
        QStringLiteral("select id, controltype, files, caption from controls where controltype='3' or controltype='6'"));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    while (q.next()) {
        TControlLines c;
        c.ID = q.value(0).toInt();
        // Type 3 keeps its pictures in Files and type 6 in Caption. The column is remembered with
        // the lines so that Apply writes them back where they came from.
        const bool button = q.value(1).toString() == QLatin1String("3");
        c.Column = button ? QStringLiteral("Files") : QStringLiteral("Caption");
        c.Lines = TPictureLines::Split(q.value(button ? 2 : 3).toString());
        out << c;
    }
    return out;
}

bool TPathFind::FormCreate(QString *error)
{
    // Cleared before the rights check, so a refused or failed call leaves an empty list instead of
    // an old one.
    PathT.clear();
    if (!rightsOk(error))
        return false;
    try {
        int id = 0;
        for (const TControlLines &c : readControls())
            for (const QString &line : c.Lines.Lines) {
                // Lines that name a file without a folder have nothing to relocate and are not
                // listed.
                const QString folder = ExtractFilePath(PictureFileOfLine(line)).trimmed();
                if (folder.isEmpty())
                    continue;
                // Folders that differ only in case make one row, with the spelling met first;
                // RelocatePictureLine also matches without regard to case.
                bool listed = false;
                for (const TPathRow &r : PathT)
                    listed = listed || r.Path.compare(folder, Qt::CaseInsensitive) == 0;
                if (listed)
                    continue;
                TPathRow r;
                r.ID = ++id;
                r.Path = folder;
                // Starting equal to Path means "no change", so rows the user leaves alone move
                // nothing.
                r.NewPath = folder;
                r.fExists = QFileInfo(NormalizeStoredPath(folder)).isDir();
                PathT << r;
            }
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = ExceptionText(e);
        return false;
    }
}

bool TPathFind::Apply(QString *error)
{
    // The order protects the pictures: plan the moves, copy the files, store the lines in one
    // transaction, and only then delete old files. A failure before the commit leaves the old
    // files and the stored lines as they were.
    Moved = Deleted = 0;
    if (!rightsOk(error))
        return false;
    QList<TControlLines> controls;
    try {
        controls = readControls();
    } catch (const std::exception &e) {
        if (error)
            *error = ExceptionText(e);
        return false;
    }
    // Each line once, from its stored text.
    QList<TControlLines> changed;
    QList<TMove> moves;
    for (TControlLines c : controls) {
        bool any = false;
        for (QString &line : c.Lines.Lines) {
            const QString moved = RelocatePictureLine(line, PathT);
            if (moved == line)
                continue;
            any = true;
            const QString from = NormalizeStoredPath(PictureFileOfLine(line));
            const QString to = NormalizeStoredPath(PictureFileOfLine(moved));
            line = moved;
            // The line's text changed but both spellings lead to the same file, so the line is
            // stored and no file is moved.
            if (from == to)
                continue;
            bool known = false;
            for (const TMove &m : moves)
                known = known || m.To == to;
            if (!known)
                moves << TMove{FindFileNoCase(from), to};
        }
        if (any)
            changed << c;
    }
    if (changed.isEmpty())
        return true;

    QStringList made;   // files this run put in place
    // Removes only what this run created; files that were already at the target are not in the
    // list. It returns false so that callers can return its result directly.
    const auto fail = [&](const QString &text) {
        for (const QString &f : made)
            QFile::remove(f);
        if (error)
            *error = text;
        WriteLog(QStringLiteral("Elérési út váltás: ") + text);
        return false;
    };
    for (const TMove &m : moves) {
        if (m.From.isEmpty())
            continue;   // the old folder is gone: only the lines change
        const TFileSum src = Sum(m.From);
        // An identical file at the target counts as done, so a repeated run can pass over it.
        // Different content stops the run, as nothing may be overwritten.
        if (QFileInfo::exists(m.To)) {
            if (SameBytes(src, Sum(m.To)))
                continue;
            return fail(QStringLiteral("A célmappában már van ilyen nevű, más tartalmú fájl: ") + m.To);
        }
        const QFileInfo target(m.To);
        if (!QDir().mkpath(target.absolutePath()))
            return fail(QStringLiteral("Nem sikerült a mappa létrehozása: ") + target.absolutePath());
        // The copy is made under a unique name in the target folder, so the final step is a rename
        // within one folder and a half-written file never carries the final name.
        const QString tmp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                            QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
        QFile in(m.From);
        const bool copied = src.Size >= 0 && in.copy(tmp);
        // The copy is read back and compared with the source before it gets its final name.
        // QFile::rename does not replace an existing file, so a target that appeared meanwhile
        // makes this fail too.
        if (!copied || !SameBytes(src, Sum(tmp)) || !QFile::rename(tmp, m.To)) {
            QFile::remove(tmp);
            return fail(QStringLiteral("Hiba a kép áthelyezésekor: ") + m.From +
                        (in.errorString().isEmpty() ? QString() : QLatin1Char(' ') + in.errorString()));
        }
        made << m.To;
        ++Moved;
    }
    try {
        design_->BeginTrans();
        // The inner block rolls back and throws again; the outer one passes the error to fail,
        // which removes the new copies. Lines and files thus go back together.
        try {
            for (const TControlLines &c : changed)
                design_->Execute(QStringLiteral("UPDATE Controls SET ") + c.Column + QStringLiteral(" = ? WHERE ID = ?"),
                                 {c.Lines.Join(), c.ID});
            design_->CommitTrans();
        } catch (...) {
            design_->RollbackTrans();
            throw;
        }
    } catch (const std::exception &e) {
        return fail(ExceptionText(e));
    }
    if (Dm && Dm->ControlsT && Dm->ControlsT->Active())
        Dm->ControlsT->Requery();
    // An old file goes only when no line names it any more.
    QStringList named;
    // The controls are read again from the database, so lines that were not moved but still use an
    // old file are counted as well.
    try {
        for (const TControlLines &c : readControls())
            for (const QString &line : c.Lines.Lines)
                named << NormalizeStoredPath(PictureFileOfLine(line));
    } catch (const std::exception &) {
        return true;   // the rows are moved; the old files stay
    }
    for (const TMove &m : moves) {
        if (m.From.isEmpty() || !QFileInfo::exists(m.To))
            continue;
        // Case is ignored because From carries the name found on disk, which may be spelled
        // differently from the line. A file that can't be removed is not an error; it is just left
        // out of Deleted.
        if (!named.contains(m.From, Qt::CaseInsensitive) && QFile::remove(m.From))
            ++Deleted;
    }
    WriteLog(QStringLiteral("Elérési út váltás: ") + QString::number(changed.size()) + QStringLiteral(" objektum, ") +
             QString::number(Moved) + QStringLiteral(" fájl áthelyezve."));
    return true;
}

void TDesignerActions::ChangePathBtnClick()
{
    // Shared ownership lets the dialog keep the object after this method returns. A null
    // connection is allowed here because FormCreate refuses it with an error text.
    auto find = std::make_shared<TPathFind>(core_, Dm ? Dm->Connection : nullptr);
    QString error;
    if (!find->FormCreate(&error)) {
        WriteLog(QStringLiteral("Elérési út váltás: ") + error);
        core_->WErrorInfo(error);
        return;
    }
    if (PathFindDialog)
        PathFindDialog(std::move(find));
}

} // namespace tv
