/*
 * Renders expanded report HTML to PDF, JPEG pages, RTF or a print preview. Each route builds a
 * TReportDocument, which reads the orientation from the HTML and loads images through its own
 * check. The page geometry comes from layoutOf, so the outputs that use it share paper size and
 * margins. WriteReportFiles picks the route by format number and returns the names of the files
 * written, or an empty list on failure.
 */
#include "charts/formsui/ReportRender.h"
#include "charts/forms/ReportTemplate.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextFrame>
#include <QUrl>

namespace tv {

namespace {
constexpr int kJpegDpi = 120;
constexpr double kLayoutDpi = 96.0;
constexpr double kMarginMm = 15.0;

// A4 with 15 mm on each side leaves a print area of 180 x 267 mm in portrait.
QPageLayout layoutOf(bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}
} // namespace

TReportDocument::TReportDocument(const QString &html, QObject *parent) : QTextDocument(parent)
{
    landscape_ = ReportLandscape(html);
    setHtml(html);
}

// Returning an empty value leaves the image out. Anything but an image, such as a style sheet, is
// turned away first; refused names are noted once each in Refused.
QVariant TReportDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    const QString src = name.isLocalFile() ? name.toLocalFile() : name.toString();
    if (!ReportImageAllowed(src)) {
        if (!Refused.contains(src))
            Refused << src;
        return {};
    }
    // A relative name is resolved against the Reports folder, not the working directory.
    QFile f(QDir(ReportsFolder()).absoluteFilePath(src));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The area inside the margins, not the whole sheet; callers that draw a full page add the margins
// themselves.
QSizeF TReportDocument::PagePoints() const
{
    return layoutOf(landscape_).paintRect(QPageLayout::Point).size();
}

int TReportDocument::Paginate()
{
    // Laid out in the screen's logical pixels, as print() scales a page.
    const QSizeF pt = PagePoints();
    // 72 points become 96 layout pixels. Setting the size makes the text flow into pages, so
    // pageSize() means nothing for the JPEG route until this has run.
    setPageSize(QSizeF(pt.width() * kLayoutDpi / 72.0, pt.height() * kLayoutDpi / 72.0));
    return pageCount();
}

bool WriteReportPdf(const QString &html, const QString &fileName, QString *error)
{
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    {
        // The scope ends the PDF writer before commit(), so the output is complete when the
        // temporary file replaces the target.
        TReportDocument doc(html);
        QPdfWriter pdf(&out);
        pdf.setPageLayout(layoutOf(doc.Landscape()));
        pdf.setResolution(300);
        pdf.setCreator(QStringLiteral("Tarvolin"));
        doc.print(&pdf);
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

QStringList WriteReportJpegs(const QString &html, const QString &base, QString *error)
{
    TReportDocument doc(html);
    const int pages = std::max(1, doc.Paginate());
    const QSizeF page = doc.pageSize();
    // 120 / 96 = 1.25 image pixels per layout pixel; the margin of 15 mm comes to 70 image pixels.
    const double scale = kJpegDpi / kLayoutDpi;
    const int margin = int(kMarginMm / 25.4 * kJpegDpi);
    QStringList files;
    for (int i = 0; i < pages; ++i) {
        QImage img(int(page.width() * scale) + 2 * margin, int(page.height() * scale) + 2 * margin,
                   QImage::Format_RGB32);
        img.setDotsPerMeterX(int(kJpegDpi / 0.0254));
        img.setDotsPerMeterY(int(kJpegDpi / 0.0254));
        img.fill(Qt::white);
        {
            QPainter p(&img);
            // The order matters: the margin is shifted in image pixels before scaling, the page
            // offset in layout pixels after it. For i = 2 the document moves up two page heights,
            // which brings the third page to the top.
            p.translate(margin, margin);
            p.scale(scale, scale);
            p.translate(0, -i * page.height());
            const QRectF clip(0, i * page.height(), page.width(), page.height());
            doc.drawContents(&p, clip);
        }
        const QString name = base + (i == 0 ? QString() : QLatin1Char('_') + QString::number(i + 1))
                             + QStringLiteral(".jpg");
        QSaveFile out(name);
        bool ok = out.open(QIODevice::WriteOnly);
        if (ok) {
            QImageWriter w(&out, "jpg");
            w.setQuality(90);
            // A failed write skips commit(), so the temporary file is dropped. If the writer
            // itself reports no error, the message comes from the file.
            ok = w.write(img) && out.commit();
            if (!ok && error)
                *error = w.error() != QImageWriter::UnknownError ? w.errorString() : out.errorString();
        } else if (error) {
            *error = out.errorString();
        }
        if (!ok) {
            // All pages or none: when page 3 fails, pages 1 and 2 are removed again.
            for (const QString &f : files)
                QFile::remove(f);
            return {};
        }
        files << name;
    }
    return files;
}

bool WriteReportRtf(const QString &html, const QString &fileName, QString *error)
{
    TReportDocument doc(html);
    doc.Paginate();
    return WriteFileReplacing(fileName, DocumentRtf(doc), error);
}

QStringList WriteReportFiles(int docFormat, const QString &html, const QString &base, QString &error)
{
    switch (docFormat) {
    case 2: return WriteReportJpegs(html, base, &error);
    case 3: {
        const QString f = base + QStringLiteral(".rtf");
        return WriteReportRtf(html, f, &error) ? QStringList{f} : QStringList{};
    }
    // Every number other than 2 and 3 ends up here.
    default: {
        const QString f = base + QStringLiteral(".pdf");
        return WriteReportPdf(html, f, &error) ? QStringList{f} : QStringList{};
    }
    }
}

QPrintPreviewDialog *OpenReportPreview(const QString &html, QWidget *parent)
{
    auto *doc = new TReportDocument(html);
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageLayout(layoutOf(doc->Landscape()));
    auto *dlg = new QPrintPreviewDialog(printer, parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    doc->setParent(dlg);
    // The dialog asks again whenever it needs the pages redrawn, so the document has to live as
    // long as the dialog; it is its child.
    QObject::connect(dlg, &QPrintPreviewDialog::paintRequested, doc, [doc](QPrinter *pr) { doc->print(pr); });
    // QPrinter is not a QObject and cannot be a child, and the dialog does not own a printer
    // passed to it, hence the explicit delete.
    QObject::connect(dlg, &QObject::destroyed, [printer] { delete printer; });
    dlg->open();
    return dlg;
}

} // namespace tv
