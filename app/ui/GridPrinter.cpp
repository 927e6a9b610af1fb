/*
 * Prints an item model as a table on A4 pages and shows it in a preview. Preview prepares the
 * printer with Setup and calls Print whenever the dialog asks for the pages. Print first measures
 * the fonts, column widths and rows per page on the given printer, then draws page by page: title
 * and print time, column captions, rows, page number. All lengths are in the printer's device
 * pixels, so the layout follows its resolution and page.
 */
#include "app/ui/GridPrinter.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

namespace tv {

TGridPrinter::TGridPrinter(const QAbstractItemModel *model, const QString &caption,
                           QPageLayout::Orientation orientation)
    : Caption(caption), Orientation(orientation), model_(model)
{
}

void TGridPrinter::Setup(QPrinter &printer) const
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(Orientation);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(Caption);
}

namespace {

QString CellText(const QAbstractItemModel *m, int row, int col)
{
    const QModelIndex i = m->index(row, col);
    // A cell with a check state prints as that state and its text is ignored: "Igen" when checked,
    // empty otherwise. Line breaks in other cells become spaces, since a row is one line high.
    const QVariant check = m->data(i, Qt::CheckStateRole);
    if (check.isValid())
        return check.toInt() == Qt::Checked ? QStringLiteral("Igen") : QString();
    QString t = m->data(i, Qt::DisplayRole).toString();
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

} // namespace

void TGridPrinter::Print(QPrinter *printer) const
{
    QPainter p;
    // Without a model, or when the printer cannot be started, nothing is printed and the caller is
    // not told.
    if (!model_ || !p.begin(printer))
        return;
    QList<int> cols = Columns;
    if (cols.isEmpty())
        for (int c = 0; c < model_->columnCount(); ++c)
            cols << c;
    const int rows = model_->rowCount();
    const QRect page = p.viewport();   // the printable area in device pixels
    QFont font(QStringLiteral("Liberation Sans"), 8);
    QFont bold = font;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSize(12);
    p.setFont(font);
    // Metrics made for the printer measure in its resolution; screen metrics would give widths and
    // heights far too small for these pages.
    const QFontMetrics fm(font, printer);
    const QFontMetrics bfm(bold, printer);
    const QFontMetrics tfm(title, printer);
    const int pad = fm.averageCharWidth();
    const int rowH = fm.height() + fm.height() / 3;

    // Column widths from the captions and the first rows, shrunk to the page.
    QList<double> widths;
    // Only the first 300 rows are measured, which bounds the work on long lists; a longer text
    // further down is cut with an ellipsis. A measured width of 200 with a pad of 10 becomes 200 +
    // 10 + 30 = 240, and no column gets more than half the page.
    const int sample = std::min(rows, 300);
    for (int c : cols) {
        int w = bfm.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < sample; ++r)
            w = std::max(w, fm.horizontalAdvance(CellText(model_, r, c)));
        // Elision measures shaped text, a little wider than the advances.
        widths << std::min(w + w / 20 + 3 * pad, page.width() / 2);
    }
    double total = 0;
    for (double w : widths)
        total += w;
    // Columns shrink in proportion but are not stretched: with a total of 3000 on a page 2000
    // wide, a column of 900 becomes 600.
    if (total > page.width())
        for (double &w : widths)
            w = w * page.width() / total;

    const int titleH = tfm.height() * 3 / 2;
    const int footerH = fm.height() * 2;
    // With a page height of 1000, title 60, row 40 and footer 60, the rows get 1000 - 60 - 40 - 60
    // = 840, so 21 fit. The lower bound of 1 prevents a division by zero below on a very low page.
    const int perPage = std::max(1, (page.height() - titleH - rowH - footerH) / rowH);
    // Rounds up: 50 rows at 21 a page give 70 / 21 = 3 pages. An empty list still prints one page
    // with its captions.
    const int pages = std::max(1, (rows + perPage - 1) / perPage);
    const QString printed = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd. HH:mm"));

    for (int pg = 0; pg < pages; ++pg) {
        // Starting the painter has already opened the first page, so a new one is needed only
        // before the later ones.
        if (pg > 0)
            printer->newPage();
        int y = 0;
        p.setFont(title);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y, page.width(), titleH), Qt::AlignLeft | Qt::AlignVCenter, Caption);
        p.setFont(font);
        p.drawText(QRect(0, y, page.width(), titleH), Qt::AlignRight | Qt::AlignVCenter, printed);
        y += titleH;
        // Column captions.
        p.setFont(bold);
        double x = 0;
        for (int k = 0; k < cols.size(); ++k) {
            const QRectF cell(x, y, widths[k], rowH);
            p.fillRect(cell, QColor(220, 220, 220));
            p.setPen(Qt::gray);
            p.drawRect(cell);
            p.setPen(Qt::black);
            p.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       bfm.elidedText(model_->headerData(cols[k], Qt::Horizontal).toString(), Qt::ElideRight,
                                      int(widths[k]) - 2 * pad));
            x += widths[k];
        }
        y += rowH;
        p.setFont(font);
        const int last = std::min(rows, (pg + 1) * perPage);
        for (int r = pg * perPage; r < last; ++r) {
            // The first printed column decides the background and text colour of the whole row;
            // colours set on other cells are not used.
            const QModelIndex first = model_->index(r, cols.value(0));
            const QVariant bg = model_->data(first, Qt::BackgroundRole);
            const QVariant fg = model_->data(first, Qt::ForegroundRole);
            x = 0;
            for (int k = 0; k < cols.size(); ++k) {
                const QRectF cell(x, y, widths[k], rowH);
                if (bg.isValid())
                    p.fillRect(cell, bg.value<QBrush>());
                p.setPen(QColor(200, 200, 200));
                p.drawRect(cell);
                p.setPen(fg.isValid() ? fg.value<QBrush>().color() : QColor(Qt::black));
                const QVariant align = model_->data(model_->index(r, cols[k]), Qt::TextAlignmentRole);
                // A cell without an alignment of its own is set left and centred vertically.
                const int flags = align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
                p.drawText(cell.adjusted(pad, 0, -pad, 0), flags,
                           fm.elidedText(CellText(model_, r, cols[k]), Qt::ElideRight, int(widths[k]) - 2 * pad));
                x += widths[k];
            }
            y += rowH;
        }
        p.setPen(Qt::black);
        p.drawText(QRect(0, page.height() - footerH, page.width(), footerH), Qt::AlignRight | Qt::AlignBottom,
                   QString::number(pg + 1) + QStringLiteral(" / ") + QString::number(pages));
    }
    p.end();
}

void TGridPrinter::Preview(QWidget *parent) const
{
    // Opened without waiting: the printer and a copy of this layout live as
    // long as the dialog.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    Setup(*printer);
    auto *dialog = new QPrintPreviewDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dxComponentPrinter1"));
    dialog->setWindowTitle(Caption);
    // The copied layout holds a pointer to the model, not its data, so the model has to exist for
    // as long as the dialog does.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [layout = *this, printer](QPrinter *pr) { layout.Print(pr); });
    dialog->open();
}

} // namespace tv
