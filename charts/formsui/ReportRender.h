#pragma once
// Report output over QTextDocument: an expanded template laid out on A4
// pages (portrait unless the template asks for landscape), header rows of a
// table (<thead>) repeated on every page, images only from the Reports
// folder. Written as PDF, one JPEG per page or RTF, each file through a
// temporary file renamed over the target; shown in the print preview.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace tv {

class TReportDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit TReportDocument(const QString &html, QObject *parent = nullptr);
    bool Landscape() const { return landscape_; }
    // Page size in points (1/72 inch) and the matching layout.
    QSizeF PagePoints() const;
    // Lays the document out on its pages and returns the page count.
    int Paginate();
    // Images named by the template that were refused (outside Reports).
    QStringList Refused;

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    bool landscape_ = false;
};

bool WriteReportPdf(const QString &html, const QString &fileName, QString *error);
// base + ".jpg", base + "_2.jpg", ...; the files written (none on failure).
QStringList WriteReportJpegs(const QString &html, const QString &base, QString *error);
bool WriteReportRtf(const QString &html, const QString &fileName, QString *error);
// The RTF of a laid-out document: paragraphs, bold, italic, underline, font
// sizes, tables, page breaks; text in Windows-1250 (\'xx), other
// characters as \u escapes.
QByteArray DocumentRtf(const QTextDocument &doc);

// The e-mail export's writer by DocFormat: 2 JPEG pages, 3 RTF, else PDF.
QStringList WriteReportFiles(int docFormat, const QString &html, const QString &base, QString &error);

// The print preview of a report, opened with open(); it deletes itself.
QPrintPreviewDialog *OpenReportPreview(const QString &html, QWidget *parent);

} // namespace tv
