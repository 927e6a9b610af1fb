#pragma once
// The program's one grid printer: a list (any item model, as its grid shows
// it) on A4 pages with a caption, column captions, the rows' colours and page
// numbers; shown in a print preview.

#include <QList>
#include <QPageLayout>
#include <QString>

class QAbstractItemModel;
class QPrinter;
class QWidget;

namespace tv {

class TGridPrinter {
public:
    TGridPrinter(const QAbstractItemModel *model, const QString &caption,
                 QPageLayout::Orientation orientation = QPageLayout::Portrait);
    // Model columns in print order; empty: every column.
    QList<int> Columns;
    QString Caption;
    QPageLayout::Orientation Orientation;

    // A4 in the printer's orientation, then every page.
    void Setup(QPrinter &printer) const;
    void Print(QPrinter *printer) const;
    // The preview dialog, opened without waiting; its print button prints
    // the same pages.
    void Preview(QWidget *parent) const;

private:
    const QAbstractItemModel *model_;
};

} // namespace tv
