/*
 * Holds an ini file in memory as sections of lines, keeping order, comments and blank lines so
 * that a rewrite preserves them. Reads first call refresh, which parses the file again when its
 * size or time has changed. Writes go through update, which locks, re-reads, applies a change to
 * the fresh contents and replaces the whole file. The typed methods only convert to and from text
 * around ReadString and WriteString. One lazily created instance serves the whole program.
 */
#include "common/IniFile.h"
#include "common/DelphiFmt.h"
#include "common/ProgramDir.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringConverter>

namespace tv {

namespace {

// A line is either a key with its value or raw text. The empty key marks the raw kind, and both
// lookups and serialize depend on that.
struct Line {
    QString key;     // empty for comments and blank lines
    QString value;
    QString raw;     // comments and blank lines, kept as they were
};
struct Section {
    QString name;    // empty: lines before the first section header
    QList<Line> lines;
};

// Removes one pair of matching quotes. Trimming comes first, so blanks inside the quotes survive;
// a value with a single quote mark or two different ones is left as it is.
QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

struct TIniFile::Impl {
    QString fileName;
    QList<Section> sections;
    QDateTime loadedTime;
    // Size at the last parse, with two special values: -1 means the file was found missing, and -2
    // matches no real state and so forces a fresh read.
    qint64 loadedSize = -2;

    void parse(const QByteArray &data)
    {
        sections.clear();
        // The nameless first section takes the lines before any header, so sections.back() is
        // valid from the first line on.
        sections.append(Section{});
        QString text = QString::fromUtf8(data);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QStringList lines = text.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            QString l = lines[i];
            if (l.endsWith('\r'))
                l.chop(1);
            // Splitting leaves an empty piece after the final line break. Keeping it would add a
            // blank line to the file on each rewrite.
            if (i == lines.size() - 1 && l.isEmpty())
                break;
            const QString t = l.trimmed();
            if (t.startsWith('[') && t.contains(']')) {
                // "[Main] x" gives the name "Main"; text after the bracket is not kept and
                // disappears at the next write.
                sections.append(Section{t.mid(1, t.indexOf(']') - 1).trimmed(), {}});
                continue;
            }
            const int eq = l.indexOf('=');
            if (t.isEmpty() || t.startsWith(';') || eq < 0 || l.left(eq).trimmed().isEmpty()) {
                sections.back().lines.append(Line{QString(), QString(), l});
                continue;
            }
            // Only the first equals sign divides the line: "a = b=c" becomes key "a" and value "
            // b=c". The value keeps its blanks and quotes for rewriting, and ReadString strips
            // them.
            sections.back().lines.append(Line{l.left(eq).trimmed(), l.mid(eq + 1), QString()});
        }
    }

    QByteArray serialize() const
    {
        QString out;
        for (const Section &s : sections) {
            // The nameless section gets no header while it stands first. One that came from a "[]"
            // line further down keeps its brackets, so its lines do not slip into the section
            // before it.
            if (!s.name.isEmpty() || &s != &sections.front())
                out += '[' + s.name + "]\r\n";
            for (const Line &l : s.lines)
                out += (l.key.isEmpty() ? l.raw : l.key + '=' + l.value) + "\r\n";
        }
        return out.toUtf8();
    }

    // Re-reads the file when it changed since the last read.
    void refresh()
    {
        QFileInfo fi(fileName);
        if (!fi.exists()) {
            if (loadedSize != -1) {
                sections.clear();
                loadedSize = -1;
            }
            return;
        }
        if (fi.size() == loadedSize && fi.lastModified() == loadedTime)
            return;
        QFile f(fileName);
        // A file that cannot be opened leaves the earlier contents in use, and the next call tries
        // again.
        if (!f.open(QIODevice::ReadOnly))
            return;
        parse(f.readAll());
        loadedSize = fi.size();
        loadedTime = fi.lastModified();
    }

    // Returns the first match, so a repeated section further down is not seen by lookups. The
    // pointer is good only until the list changes or is parsed again.
    Section *section(const QString &name)
    {
        for (Section &s : sections)
            if (!s.name.isEmpty() && same(s.name, name))
                return &s;
        return nullptr;
    }

    Line *line(const QString &sec, const QString &key)
    {
        Section *s = section(sec);
        if (!s)
            return nullptr;
        for (Line &l : s->lines)
            if (!l.key.isEmpty() && same(l.key, key))
                return &l;
        return nullptr;
    }

    // Runs `change` on the current file contents under the lock and replaces
    // the file atomically.
    template <class F>
    bool update(F change)
    {
        QLockFile lock(fileName + QStringLiteral(".lock"));
        // A lock older than ten seconds may be treated as left over, and waiting ends after five
        // seconds, so a write then returns false instead of blocking for good.
        lock.setStaleLockTime(10000);
        if (!lock.tryLock(5000))
            return false;
        // Forces the re-read even when size and time look unchanged. Otherwise a same-sized change
        // by another program within the resolution of the file time would be overwritten.
        loadedSize = -2;
        refresh();
        // A missing file leaves no sections at all, so the nameless first one that parse normally
        // creates is restored here.
        if (sections.isEmpty())
            sections.append(Section{});
        change();
        QSaveFile f(fileName);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // Set before any content is written, since the values can include passwords.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(serialize());
        if (!f.commit())
            return false;
        QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFileInfo fi(fileName);
        // Remembers the state just written, so the next read does not parse it again.
        loadedSize = fi.size();
        loadedTime = fi.lastModified();
        return true;
    }
};

TIniFile::TIniFile(const QString &fileName) : d(new Impl)
{
    d->fileName = fileName;
}

TIniFile::~TIniFile() = default;

QString TIniFile::FileName() const { return d->fileName; }

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    d->refresh();
    const Line *l = d->line(section, key);
    return l ? unquote(l->value) : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    // A missing key arrives here as an empty string, which is no number, so it ends at def like
    // any other text that does not convert.
    return StrToIntDef(ReadString(section, key), def);
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    return StrToFloatDef(ReadString(section, key), def);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // The default travels as 1 or 0. Stored values are numbers: any integer but 0 is true, and a
    // word such as "true" does not convert and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QString v = value;
    // A line break would split the value into a second line of the file, so "a\r\nb" is stored as
    // "a b".
    v.replace('\n', ' ').remove('\r');
    return d->update([&] {
        // The lookup has to happen inside the change, because update rebuilds the sections first
        // and earlier pointers would dangle.
        if (Line *l = d->line(section, key)) {
            l->value = v;
            return;
        }
        Section *s = d->section(section);
        if (!s) {
            d->sections.append(Section{section, {}});
            s = &d->sections.back();
        }
        // New keys go after the last key, before trailing blank lines.
        int at = int(s->lines.size());
        while (at > 0 && s->lines[at - 1].key.isEmpty() && s->lines[at - 1].raw.trimmed().isEmpty())
            --at;
        s->lines.insert(at, Line{key, v, QString()});
    });
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    return WriteString(section, key, FloatToStr(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &section) const
{
    d->refresh();
    return d->section(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    d->refresh();
    return d->line(section, key) != nullptr;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    d->refresh();
    QStringList keys;
    if (const Section *s = d->section(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty())
                keys << l.key;
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    d->refresh();
    QStringList names;
    for (const Section &s : d->sections)
        if (!s.name.isEmpty())
            names << s.name;
    return names;
}

bool TIniFile::DeleteKey(const QString &section, const QString &key)
{
    return d->update([&] {
        // Removes each line with this key. If only the first went, a duplicate further down would
        // become the visible value. A key that is not there still counts as success.
        if (Section *s = d->section(section))
            s->lines.removeIf([&](const Line &l) { return !l.key.isEmpty() && same(l.key, key); });
    });
}

bool TIniFile::EraseSection(const QString &section)
{
    return d->update([&] {
        d->sections.removeIf([&](const Section &s) { return !s.name.isEmpty() && same(s.name, section); });
    });
}

namespace {
std::unique_ptr<TIniFile> &programIni()
{
    static std::unique_ptr<TIniFile> ini;
    return ini;
}
QString &programIniName()
{
    static QString n;
    return n;
}
} // namespace

TIniFile &IniFile()
{
    auto &ini = programIni();
    if (!ini) {
        QString name = programIniName();
        if (name.isEmpty())
            name = ProgramDir() + ExeBaseName() + QStringLiteral(".ini");
        ini = std::make_unique<TIniFile>(name);
    }
    return *ini;
}

void SetIniFileName(const QString &fileName)
{
    programIniName() = fileName;
    // Drops the current object so that the next IniFile call opens the new name. References
    // obtained from IniFile before this call are no longer valid.
    programIni().reset();
}

} // namespace tv
