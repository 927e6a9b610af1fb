#pragma once
// Report templates of the user forms: UTF-8 HTML files in the program's
// "Reports" folder ("Űrlap_<ID>_1.html", "_2.html") filled from the three
// report datasets. No scripting: placeholders like
// [frxUrlapTableT."Időpont"] name a field by its alias or its name (an alias
// two fields share: by name only) and print the value as the grid shows it,
// HTML-escaped, Null empty. A table row holding a "frxUrlapTableT"
// placeholder repeats once per record in the grid's order; anywhere else that
// dataset shows its current record.

#include <QString>
#include <QStringList>

namespace tv {

struct TReportDataSet;

struct TReportSources {
    const TReportDataSet *UrlapT = nullptr;        // "frxUrlapT": the definition
    const TReportDataSet *UrlapTableT = nullptr;   // "frxUrlapTableT": the filtered records
    const TReportDataSet *UrlapFilterT = nullptr;  // "frxUrlapFilterT": the filter row
};

struct TReportExpansion {
    QString Html;
    QStringList Unknown;   // placeholders that named nothing, each once, in order
};

TReportExpansion ExpandReportTemplate(const QString &html, const TReportSources &sources);

// "Reports/Űrlap_" + ID + "_" + which + ".html" of the program folder.
QString ReportsFolder();
QString ReportTemplateName(int urlapId, int which);

enum class TTemplateLoad { Loaded, Missing, OldOnly, Unreadable };
// Reads a template; `error` holds the text to show for OldOnly and Unreadable.
TTemplateLoad LoadReportTemplate(const QString &fileName, QString &html, QString &error);
// "Ismeretlen mező a nyomtatvány sablonban: " + names.
QString UnknownFieldsText(const QStringList &names);

// True for <meta name="orientation" content="landscape">.
bool ReportLandscape(const QString &html);
// An image may come only from the Reports folder (or below it).
bool ReportImageAllowed(const QString &source);

// A template for a form that has none: its title, the filter fields and one
// band row of every visible record field.
QString GeneratedReportTemplate(const TReportSources &sources);

// The placeholder text of a field.
QString ReportPlaceholder(const QString &dataSet, const QString &field);

// Writes `data` to a temporary file in the target's folder and renames it
// over the target, so a failed write leaves an existing file as it was.
bool WriteFileReplacing(const QString &fileName, const QByteArray &data, QString *error);

} // namespace tv
