// The variable page's file commands (export, workbook import, HVAC import)
// and the same-address search: forwards to the settings' logic.
#include "app/core/MainForm.h"
#include "app/core/export/WorkbookReader.h"
#include "app/core/export/XlsxExport.h"
#include "common/IniFile.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "settings/runtime/ExcelImportForm.h"
#include "settings/runtime/HvacImport.h"
#include "settings/runtime/SameForm.h"
#include "settings/runtime/VarExport.h"
#include <QFile>
#include <QFileInfo>

namespace tv {

namespace {
// An HVAC description is a few lines; anything far larger is no such file.
constexpr qint64 MaxHvacFileSize = 16 * 1024 * 1024;
} // namespace

// Hands RunExcelExport a callback that collects the table and writes the file. Exceptions from the
// collecting step become error text and a false result, the same way ExportXlsx reports its own
// failures.
void TMainForm::ToolButton7Click()
{
    if (!AdminAllowed(AdminHost(), QStringLiteral("Export")) || !Dm || !Dm->Connection)
        return;
    RunExcelExport(QStringLiteral("VarExport"), [](const QString &file, QString *error) {
        QStringList headers;
        QList<QVariantList> rows;
        try {
            VarExportTable(headers, rows);
        } catch (const std::exception &e) {
            if (error)
                *error = ExceptionText(e);
            return false;
        }
        return ExportXlsx(file, headers, rows, error);
    });
}

void TMainForm::ToolButton14Click()
{
    const TAdminHost host = AdminHost();
    if (!AdminAllowed(host, QStringLiteral("Import")) || !Dm || !Dm->ValuesSetsT)
        return;
    QString name = IniFile().ReadString(QStringLiteral("VarExport"), QStringLiteral("ImportFileName"));
    if (!UserPrompt().OpenFileName(QStringLiteral("Import"), QStringLiteral("Excel (*.xlsx *.xls);;Minden fájl (*)"),
                                   name))
        return;
    // Stored before the existence check, so even a mistyped path is offered again next time. A
    // missing file then ends the command without a message.
    IniFile().WriteString(QStringLiteral("VarExport"), QStringLiteral("ImportFileName"), name);
    if (!QFileInfo::exists(name))
        return;
    auto *form = new TExcelImportForm(host, [](const QString &file) { return ReadWorkbook(file); }, this);
    // Assigned before SetExcelFile starts the reading, so the outcome cannot be missed. The form
    // is shown only after a successful opening with a show hook installed; otherwise it is
    // discarded. deleteLater is used because the callback may be running inside the form's own
    // code.
    form->Opened = [form](bool ok) {
        if (ok && ExcelImportFormShow())
            ExcelImportFormShow()(form);
        else
            form->deleteLater();
    };
    form->SetExcelFile(name);
}

void TMainForm::HVACImportBtnClick()
{
    const TAdminHost host = AdminHost();
    if (!AdminAllowed(host, QStringLiteral("Importál")) || !Dm || !Dm->PlcT || !Dm->ValuesSetsT)
        return;
    // Posted before the file prompt, so designer mode is requested even if the user then cancels.
    PostEnterDesign();
    QString name = IniFile().ReadString(QStringLiteral("HVACIMPORT"), QStringLiteral("FILENAME"));
    if (!UserPrompt().OpenFileName(QStringLiteral("HVAC import"), QStringLiteral("Szöveg (*.txt);;Minden fájl (*)"),
                                   name))
        return;
    IniFile().WriteString(QStringLiteral("HVACIMPORT"), QStringLiteral("FILENAME"), name);
    QFile f(name);
    // The size is checked before readAll, so an oversized file is never loaded into memory. A file
    // of exactly 16777216 bytes still passes.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxHvacFileSize) {
        WErrorInfo(QStringLiteral("A fájl nem olvasható: ") + name);
        return;
    }
    ImportHvac(host, ParseHvac(HvacText(f.readAll())));
}

// Moves the grid to the next variable found by FindSameAddress and shows it in the same-address
// window. A negative result means the search came full circle, and the current row stays.
void TMainForm::SearchSameAddressBtnClick()
{
    if (!AdminAllowed(AdminHost(), QStringLiteral("Egyező cím")) || !Dm || !Dm->ValuesSetsT
        || !Dm->ValuesSetsT->Active())
        return;
    TDataSet &vs = *Dm->ValuesSetsT;
    const int found = FindSameAddress(vs);
    if (found < 0) {
        UserPrompt().ShowMessage(QStringLiteral("A keresés körbe ért."));
        return;
    }
    // The found index counts from 0 and record numbers from 1, so index 4 selects record 5.
    vs.SetRecNo(found + 1);
    ShowSameAddress();
}

// Creates the window once and afterwards only refills it. Its SearchNext action calls
// SearchSameAddressBtnClick, which moves the row and comes back here, so repeated searches reuse
// one window.
void TMainForm::ShowSameAddress()
{
    if (!Dm || !Dm->ValuesSetsT || Dm->ValuesSetsT->IsEmpty())
        return;
    if (!SameForm) {
        TSameForm::TActions actions;
        actions.ModifyCurrent = [this] { ModValueBtnClick(); };
        actions.SearchNext = [this] { SearchSameAddressBtnClick(); };
        SameForm = new TSameForm(AdminHost(), std::move(actions), this);
        if (SameFormShow())
            SameFormShow()(SameForm);
    }
    TDataSet &vs = *Dm->ValuesSetsT;
    // Converts the record number back to the index counted from 0.
    SameForm->Fill(VarAddressAt(vs, vs.RecNo() - 1));
}

} // namespace tv
