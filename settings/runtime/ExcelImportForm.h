#pragma once
// "Változók importálása": variables from a sheet of a workbook. The sheet's
// columns are mapped onto the variable fields (preselected by the names the
// export writes); six fields may take a fixed value from the program's lists
// instead. Every row is checked before anything is stored; a bad row is
// reported and skipped, the rest are stored in one transaction through the
// variable table and its rules.

#include "app/core/export/WorkbookReader.h"
#include "database/dataset/Variant.h"
#include "settings/runtime/AdminHost.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv {

// One target field of the mapping, in the dialog's order.
struct TImportTarget {
    QString Field;         // ValuesSets field
    QString Caption;       // the dialog's label
    QString Preselected;   // the sheet column taken when the sheet has it
    QString Fixed;         // the fixed value's field, empty when there is none
};
const QList<TImportTarget> &ImportTargets();

// The mapping (the dialog's one-row table): sheet column per target field,
// and the fixed values (null: not set). Fixed values win over the column.
struct TExcelMapping {
    QHash<QString, QString> Columns;    // target field -> sheet column (empty: none)
    QHash<QString, Variant> Fixed;      // "OPlcID", "OBlock", "OTypeI", "OFCode", "OScale", "OSaveFlag", "OWriteToPlc"
};

struct TImportReport {
    int Imported = 0;
    QStringList Skipped;   // file + " " + row + ". sor: " + reason
    bool Failed = false;   // a store failed; nothing was stored
    QString Text() const;  // "Importálva: n változó, kihagyott sor: m." and the first 20
};

// Checks and stores the rows of a sheet (the dialog's OK). The snapshot
// "Új változó" commits with the rows.
TImportReport ImportSheet(const TAdminHost &host, const QString &fileName, const TWorkbookSheet &sheet,
                          const TExcelMapping &mapping);

class TExcelImportForm : public QObject {
    Q_OBJECT
public:
    using TReader = std::function<TWorkbook(const QString &)>;
    // `reader` runs on a worker thread.
    TExcelImportForm(TAdminHost host, TReader reader, QObject *parent = nullptr);

    // Opens the workbook on a worker thread; `Opened` tells the end on this
    // thread, with the sheets listed and the first chosen (false: the
    // failure was reported as a message).
    void SetExcelFile(const QString &FileName);
    std::function<void(bool ok)> Opened;

    // The workbook's sheets; choosing one applies the preselection.
    QStringList SheetNames() const;
    int Sheet() const { return sheet_; }
    void SetSheet(int index);
    const TWorkbookSheet *CurrentSheet() const;

    // The choices of a fixed value's list: code and text.
    static QList<std::pair<Variant, QString>> FixedChoices(const QString &fixedField);
    // The six texts of the disabled "Import státusz" choice and the one selected.
    static QStringList ImportStatusTexts();
    static constexpr int ImportStatusIndex = 3;

    TExcelMapping Mapping;
    QString FileName() const { return fileName_; }
    bool Busy() const { return busy_; }

    // OK: imports, the report shown as a message; Cancel: nothing.
    TImportReport FormClose(bool ok);
    static QString HelpKeyword() { return QStringLiteral("változókimportálása"); }

private:
    void workbookRead(const QString &file, TWorkbook book);

    TAdminHost host_;
    TReader reader_;
    QString fileName_;
    TWorkbook book_;
    int sheet_ = -1;
    bool busy_ = false;
};

// The dialog's window, installed by the window layer; it owns the form and
// deletes it when closed. Unset: the command stops after reading.
std::function<void(TExcelImportForm *)> &ExcelImportFormShow();

} // namespace tv
