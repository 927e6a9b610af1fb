#pragma once
// "Elérési út váltás": the folders the pictures of buttons (Files) and
// images (Caption) come from, and their move to new folders. The files move
// safely (copy under a temporary name, size and SHA-256 verified, rename),
// the rows change in one transaction, an old file goes only when no line
// names it any more. No undo step.

#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

class TConnection;
class TMainForm;

struct TPathRow {
    int ID = 0;
    QString Path;       // the folder as stored, with its trailing separator
    bool fExists = false;
    QString NewPath;    // starts equal to Path
};

// The picture entries of one line list (Files or Caption): split as stored,
// the separator kept for the way back.
struct TPictureLines {
    QStringList Lines;
    QString Separator = QStringLiteral("\r\n");
    static TPictureLines Split(const QString &text);
    QString Join() const { return Lines.join(Separator); }
};

// The file part of an entry: up to its first ";" (a transparent colour
// follows), trimmed.
QString PictureFileOfLine(const QString &line);

// One entry rewritten: the longest listed folder that begins it (compared
// through NormalizeStoredPath, without case) decides; unchanged when that
// row keeps its folder or none begins it. The rest, ";colour" too, stays.
QString RelocatePictureLine(const QString &line, const QList<TPathRow> &rows);

class TPathFind {
public:
    TPathFind(TMainForm *core, TConnection *design);
    // Lists the folders (FormCreate); false with `error` set when refused
    // (rights) or the rows cannot be read.
    bool FormCreate(QString *error = nullptr);
    // OK: moves the files and rewrites the rows. False with `error` set when
    // nothing changed (a failure before the commit undoes this run's files).
    bool Apply(QString *error = nullptr);

    QList<TPathRow> PathT;
    // Files moved and old files deleted by the last Apply.
    int Moved = 0, Deleted = 0;

private:
    struct TControlLines {
        int ID = 0;
        QString Column;
        TPictureLines Lines;
    };
    QList<TControlLines> readControls();
    bool rightsOk(QString *error) const;
    TMainForm *core_;
    TConnection *design_;
};

} // namespace tv
