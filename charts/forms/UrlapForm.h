#pragma once
// The logic of a user form's window (TUrlapForm): its own copies of the
// definition, item, record and filter tables, the record query the grid
// shows, the toolbar's commands and the report datasets. The window
// (charts/formsui) shows it; the host hooks are the window's answers.

#include "charts/forms/ReportTemplate.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace tv {

class TUrlapForm;

// What the logic asks of its window.
struct TUrlapFormHost {
    // Show the expanded template in the print preview.
    std::function<void(const QString &html, const QString &templateName)> Preview;
    // Open the report designer on a template file of this form.
    std::function<void(const QString &templateName)> Design;
    // The window closes (FormClose has run).
    std::function<void()> Close;
};

class TUrlapForm : public QObject {
    Q_OBJECT
public:
    explicit TUrlapForm(QObject *parent = nullptr);
    ~TUrlapForm() override;

    int UrlapID = 0;
    bool Elso = true;
    TField *AckField = nullptr;
    bool NyugtaraVar = false;

    TSqlTable *UrLapT, *UrLapListT, *UrlapTableT, *UrlapFilterT;
    TSqlQuery *UrlapTableTQ;
    TReportDataSet frxUrlapT, frxUrlapTableT, frxUrlapFilterT;
    TUrlapFormHost Host;

    // The definition row's settings (the window's own copy).
    QString UrlapName() const;
    bool LastUp() const;
    bool Acknowledge() const;
    bool TableReadOnly() const;
    int DefIntervall() const;
    QString Rights() const;

    // Opens the window's definition table on UrlapID; false when there is none.
    bool LocateDefinition();
    // Steps 1-7 of the first activation; false when the definition is missing.
    bool FormActivate();
    // Rebuilds and opens the record query from the filter row; false on failure
    // (reported, the grid empty).
    bool FilterQuery();
    QString LastStatement() const { return lastSql_; }
    bool ModEnabled() const { return modEnabled_; }
    bool DelEnabled() const { return modEnabled_; }
    TReportSources Sources() const { return {&frxUrlapT, &frxUrlapTableT, &frxUrlapFilterT}; }

    // Toolbar. The record commands check the form's rights first.
    void UrlapTableNewBtnClick();
    void UrlapTableModBtnClick();
    void UrlapTableDelBtnClick();
    void ToolButton6Click();      // "Adatszűrés"
    void ToolButton5Click();      // "Excel"
    void UrlapTablePrintBtnClick(int which);
    // Expands template `which` over the current data; empty with `error` set
    // when it cannot be used (missing: error empty).
    QString ExpandTemplate(int which, QString &error, QStringList *unknown = nullptr);

    // False keeps the window open (a failed post of an edited record).
    bool FormClose();

    // Runs `action` when the logged-in user has the form's rights; otherwise
    // the login first, then the refusal text. `action` may run later.
    void WithRight(std::function<void()> action);
    static QString NoRightText(const QString &name);

    // Handlers of the record query.
    void UrlapTableTAfterInsert(TDataSet &ds);
    void UrlapTableTBeforePost(TDataSet &ds);
    void UrLapTableTAcknowledgeChange(TField &f);

signals:
    void stateChanged();   // caption, buttons, columns

private:
    void AttachQueryHandlers(bool on);
    bool EditFilterRow();
    void ShowAckInEditor(bool on);
    void LogRecord(const QString &what);
    bool recordEditable() const;

    QString lastSql_;
    bool modEnabled_ = false;
    bool postWasInsert_ = false;
    bool ackStamped_ = false;
};

// The e-mail export of a form: the window's logic unshown; xlsx for DocFormat
// 1, else through the report template with `render` (format, html, base name)
// writing the files.
using TReportRender = std::function<QStringList(int docFormat, const QString &html, const QString &base,
                                                QString &error)>;
// The last form window opened from a map button (WM_SHOWURLAP).
extern QPointer<TUrlapForm> UrlapForm;

QStringList ExportUrlapFiles(int urlapId, const QString &base, const TReportRender &render, QString &error);

} // namespace tv
