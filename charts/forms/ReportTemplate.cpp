/*
 * Fills HTML report templates with data: placeholders are replaced by the display texts of dataset
 * fields, and a table row that names the record table is repeated for each record. A template is
 * loaded as UTF-8 text, then expanded piece by piece by one TExpander, which also gathers the
 * placeholders it can't resolve so that the caller can report them. A starting template can be
 * generated from the visible fields, in the same placeholder syntax. The remaining functions name
 * the template files, restrict pictures to the reports folder and replace files in one step.
 */
#include "charts/forms/ReportTemplate.h"
#include "common/ProgramDir.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

namespace tv {

namespace {

// Matches a dataset name starting with frx and a quoted field name. For [frxUrlapT."UrlapName"]
// capture 1 is frxUrlapT and capture 2 is UrlapName. A field name can't contain a quote or a
// closing bracket.
const QRegularExpression &placeholderRe()
{
    static const QRegularExpression re(QStringLiteral(R"re(\[(frx\w+)\."([^"\]]*)"\])re"));
    return re;
}

const QRegularExpression &rowOpenRe()
{
    // The character after "<tr" must be a space or ">", so <tr class="x"> matches but <track>
    // doesn't.
    static const QRegularExpression re(QStringLiteral(R"(<tr[\s>])"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QString kTable = QStringLiteral("frxUrlapTableT");

class TExpander {
public:
    explicit TExpander(const TReportSources &s) : s_(s) {}

    // `row` >= 0: the record table's visible row; -1 its current record.
    QString Fill(const QString &text, int row)
    {
        // Copies the text between matches and puts the values in between. Inserted values aren't
        // scanned again, so data that looks like a placeholder stays as it is.
        QString out;
        qsizetype pos = 0;
        auto it = placeholderRe().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += text.mid(pos, m.capturedStart() - pos);
            out += Value(m.captured(1), m.captured(2), row, m.captured(0));
            pos = m.capturedEnd();
        }
        out += text.mid(pos);
        return out;
    }

    // Whole placeholders as written in the template, each listed once, in the order they were
    // first met over all Fill() calls.
    QStringList Unknown;

private:
    const TReportDataSet *Source(const QString &name) const
    {
        if (name == QLatin1String("frxUrlapT"))
            return s_.UrlapT;
        if (name == kTable)
            return s_.UrlapTableT;
        if (name == QLatin1String("frxUrlapFilterT"))
            return s_.UrlapFilterT;
        // A null result, for a strange name or a source that wasn't given, makes the placeholder
        // count as unknown.
        return nullptr;
    }

    // The field an alias (one only that field has) or a field name stands for.
    static int FieldIndex(const TReportDataSet &rs, const QString &name)
    {
        const TDataSet *ds = rs.DataSet;
        int byAlias = -1, aliasCount = 0;
        // Entries have the form field=alias. With "Name=Title" the alias Title leads to the field
        // Name; entries without "=" are skipped.
        for (const QString &a : rs.FieldAliases) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            if (eq < 0 || a.mid(eq + 1) != name)
                continue;
            ++aliasCount;
            if (const TField *f = ds->FindField(a.left(eq)))
                byAlias = f->Index();
        }
        // An alias used by two entries is ambiguous and isn't followed, nor is one whose field
        // doesn't exist. The name is then tried as a field name, and -1 means that this failed
        // too.
        if (aliasCount == 1 && byAlias >= 0)
            return byAlias;
        const TField *f = ds->FindField(name);
        return f ? f->Index() : -1;
    }

    QString Value(const QString &set, const QString &field, int row, const QString &whole)
    {
        const TReportDataSet *rs = Source(set);
        const int index = rs && rs->DataSet ? FieldIndex(*rs, field) : -1;
        // An unknown placeholder is noted and vanishes from the output. Below, a known field
        // without data also gives empty text but isn't noted.
        if (index < 0) {
            if (!Unknown.contains(whole))
                Unknown << whole;
            return {};
        }
        const TDataSet *ds = rs->DataSet;
        if (!ds->Active() || ds->IsEmpty())
            return {};
        // RecNo() counts from 1 and rows from 0, so record 1 is row 0. Only the record table
        // follows the row argument; other datasets give their current record even inside a
        // repeated row.
        const int r = (set == kTable && row >= 0) ? row : ds->RecNo() - 1;
        if (r < 0 || r >= ds->RecordCount() || ds->FieldValue(r, index).isNull())
            return {};
        // Escaped because the text goes into HTML: a value a<b becomes a&lt;b instead of starting
        // a tag.
        return ds->DisplayTextAt(r, index).toHtmlEscaped();
    }

    // Held by reference, so the sources must outlive the expander.
    const TReportSources &s_;
};

// A record table that is missing or closed counts as having no records.
int RecordCount(const TReportSources &s)
{
    const TDataSet *ds = s.UrlapTableT ? s.UrlapTableT->DataSet : nullptr;
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

} // namespace

TReportExpansion ExpandReportTemplate(const QString &html, const TReportSources &sources)
{
    TExpander x(sources);
    QString out;
    qsizetype pos = 0;
    const QString rowEnd = QStringLiteral("</tr>");
    // Each round handles the text up to the next </tr>: what stands before the row is filled from
    // the current records, then the row itself. pos marks the end of what has been written.
    for (;;) {
        const qsizetype end = html.indexOf(rowEnd, pos, Qt::CaseInsensitive);
        if (end < 0)
            break;
        const qsizetype after = end + rowEnd.size();
        // The innermost row ending here.
        const qsizetype start = html.left(end).lastIndexOf(rowOpenRe());
        // True if no row opens before this end, or if the last opening was already written. The
        // latter happens with nested tables: the inner row goes out first, and at the outer </tr>
        // only the remaining piece is left to fill.
        if (start < pos) {
            out += x.Fill(html.mid(pos, after - pos), -1);
            pos = after;
            continue;
        }
        out += x.Fill(html.mid(pos, start - pos), -1);
        const QString row = html.mid(start, after - start);
        // One placeholder of the record table is enough to make the whole row repeat. With three
        // records it is written three times, with none it is left out.
        bool band = false;
        auto it = placeholderRe().globalMatch(row);
        while (it.hasNext() && !band)
            band = it.next().captured(1) == kTable;
        if (band) {
            const int n = RecordCount(sources);
            for (int r = 0; r < n; ++r)
                out += x.Fill(row, r);
            if (n == 0)
                x.Fill(row, -1);   // names its unknown fields all the same
        } else {
            out += x.Fill(row, -1);
        }
        pos = after;
    }
    // The text after the last row, or the whole template if it has no rows.
    out += x.Fill(html.mid(pos), -1);
    return {out, x.Unknown};
}

// The folder name is appended directly, so ProgramDir() has to end with a slash.
QString ReportsFolder() { return ProgramDir() + QStringLiteral("Reports/"); }

QString ReportTemplateName(int urlapId, int which)
{
    // Form 5 with template 2 gives Űrlap_5_2.html in the reports folder.
    return ReportsFolder() + QStringLiteral("Űrlap_") + QString::number(urlapId) + QLatin1Char('_')
           + QString::number(which) + QStringLiteral(".html");
}

TTemplateLoad LoadReportTemplate(const QString &fileName, QString &html, QString &error)
{
    // Both outputs are cleared first. A missing file leaves error empty, so the caller has to go
    // by the returned value and not by the text.
    html.clear();
    error.clear();
    QFileInfo fi(fileName);
    if (!fi.exists()) {
        // Looks for a file of the same name in the old format, Űrlap_5_2.fr3 for Űrlap_5_2.html,
        // to tell an outdated template from one that was never made.
        const QString old = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".fr3");
        if (QFileInfo::exists(old)) {
            error = QStringLiteral("A régi (.fr3) nyomtatvány sablon itt nem használható, készítse el újra.");
            return TTemplateLoad::OldOnly;
        }
        return TTemplateLoad::Missing;
    }
    QFile f(fileName);
    QString reason;
    if (fi.isDir())
        reason = QStringLiteral("Is a directory");
    else if (!f.open(QIODevice::ReadOnly))
        reason = f.errorString();
    if (reason.isEmpty()) {
        const QByteArray bytes = f.readAll();
        QStringDecoder dec(QStringDecoder::Utf8);
        html = dec.decode(bytes);
        // Known only after decoding. The partly decoded text is dropped, so html is filled only
        // when Loaded is returned.
        if (dec.hasError()) {
            html.clear();
            reason = QStringLiteral("nem UTF-8 szöveg");
        }
    }
    if (!reason.isEmpty()) {
        error = QStringLiteral("A nyomtatvány sablon nem olvasható: ") + fileName + QLatin1Char('\r') + reason;
        return TTemplateLoad::Unreadable;
    }
    return TTemplateLoad::Loaded;
}

QString UnknownFieldsText(const QStringList &names)
{
    return QStringLiteral("Ismeretlen mező a nyomtatvány sablonban: ") + names.join(QStringLiteral(", "));
}

bool ReportLandscape(const QString &html)
{
    // Letter case doesn't matter, but name must come directly before content and both values need
    // double quotes. Without such a tag the result is false.
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta\s+name\s*=\s*"orientation"\s+content\s*=\s*"landscape")"),
        QRegularExpression::CaseInsensitiveOption);
    return meta.match(html).hasMatch();
}

bool ReportImageAllowed(const QString &source)
{
    // A file: URL is turned into a local path first; whatever still contains "://" is refused.
    QString path = source;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    if (path.contains(QLatin1String("://")))
        return false;
    const QString root = QDir::cleanPath(QFileInfo(ReportsFolder()).absoluteFilePath());
    // A relative path is taken from the reports folder, an absolute one stays as it is.
    // cleanPath() resolves "..", so ../x.png ends up outside the folder and is refused.
    const QString abs = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    // Symbolic links are followed before the check.
    const QString real = QFileInfo(abs).canonicalFilePath();
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath() is empty for a path that doesn't exist; the cleaned path is compared in
    // that case.
    const QString a = real.isEmpty() ? abs : real, r = realRoot.isEmpty() ? root : realRoot;
    // The added slash keeps a sibling folder such as Reports2 from matching the prefix Reports.
    return a.startsWith(r + QLatin1Char('/'));
}

QString ReportPlaceholder(const QString &dataSet, const QString &field)
{
    // Must stay in step with placeholderRe(), which reads this form back.
    return QLatin1Char('[') + dataSet + QStringLiteral(".\"") + field + QStringLiteral("\"]");
}

QString GeneratedReportTemplate(const TReportSources &s)
{
    QString h = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n");
    h += QStringLiteral("<h2>") + ReportPlaceholder(QStringLiteral("frxUrlapT"), QStringLiteral("UrlapName"))
         + QStringLiteral("</h2>\n");
    // Gives the visible fields in dataset order, and an empty list for a missing source.
    auto visible = [](const TReportDataSet *rs) {
        QList<const TField *> out;
        if (rs && rs->DataSet)
            for (int i = 0; i < rs->DataSet->FieldCount(); ++i)
                if (rs->DataSet->Fields(i)->Def().visible)
                    out << rs->DataSet->Fields(i);
        return out;
    };
    const auto filter = visible(s.UrlapFilterT);
    if (!filter.isEmpty()) {
        h += QStringLiteral("<p>");
        for (const TField *f : filter)
            h += f->DisplayLabel().toHtmlEscaped() + QStringLiteral(": ")
                 + ReportPlaceholder(QStringLiteral("frxUrlapFilterT"), f->FieldName()) + QStringLiteral("<br>\n");
        h += QStringLiteral("</p>\n");
    }
    const auto records = visible(s.UrlapTableT);
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n<thead><tr>");
    for (const TField *f : records)
        h += QStringLiteral("<th>") + f->DisplayLabel().toHtmlEscaped() + QStringLiteral("</th>");
    // The heading row holds no placeholders and is printed once. The row after it names fields of
    // the record table, which makes ExpandReportTemplate() repeat it for each record.
    h += QStringLiteral("</tr></thead>\n<tr>");
    for (const TField *f : records)
        h += QStringLiteral("<td>") + ReportPlaceholder(kTable, f->FieldName()) + QStringLiteral("</td>");
    h += QStringLiteral("</tr>\n</table>\n</body></html>\n");
    return h;
}

bool WriteFileReplacing(const QString &fileName, const QByteArray &data, QString *error)
{
    // QSaveFile writes to a temporary file and puts it in place of the target on commit(). If
    // opening, writing or committing fails, the existing file stays as it was.
    QSaveFile f(fileName);
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit())
        return true;
    // The caller may pass null if it doesn't need the reason.
    if (error)
        *error = f.errorString();
    return false;
}

} // namespace tv
