#pragma once
// TReportDesigner: a report template's HTML source, the three report
// datasets' fields (a double click inserts a placeholder), "Előnézet" on
// the form's data and "Mentés". A missing template starts from a generated
// one. Not modal.

#include "charts/forms/ReportTemplate.h"
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tv {

class TReportDesigner : public QWidget {
    Q_OBJECT
public:
    // `sources` must outlive the designer (its parent owns them).
    TReportDesigner(const QString &fileName, const TReportSources &sources, QWidget *parent = nullptr);
    QString FileName() const { return fileName_; }
    bool Save();
    void Preview();

    QPlainTextEdit *Source;
    QTreeWidget *Fields;
    QPushButton *PreviewBtn, *SaveBtn;

private:
    void FillFields();
    void InsertField(QTreeWidgetItem *item);
    QString fileName_;
    TReportSources sources_;
};

} // namespace tv
