#pragma once
// The project database commands of the database label's pop-up menu besides
// choosing a file: "Mentés más néven" (a copy of the design database under a
// new name, then a restart on it) and "Táblázat import" (rows of chosen
// tables of another project appended through the target tables' rules).
// The file checks that choosing another database shares live here too.

#include <QString>
#include <functional>
#include <memory>

namespace tv {

class TDataSet;

// The file a database chooser answered: empty when the command ends (an empty
// name, the "DATA" warning not answered Yes); ".accdb" added to a name
// without an extension.
QString ProjectDbTarget(const QString &chosen, const QString &dataQuestion);
// The same file, by canonical path where the files exist.
bool SameDbFile(const QString &a, const QString &b);
// [Database] Path (folder with a trailing "/") and Name of the shared ini.
void WriteProjectDb(const QString &file);
// The saved-data file that belongs to a design database file, in its folder.
QString SavedDataFileOf(const QString &designFile);

// What the import brings in (ImportDataT's fields).
struct TImportChoice {
    bool ColorSchema = false;
    bool TextSchema = false;
    bool Urlap = false;
    bool Telefon = false;
    bool Users = false;
    bool Grafikonok = false;
};

struct TProjectDbHost {
    // The open and save choosers of the main window (folder, proposed name);
    // false when cancelled.
    std::function<bool(const QString &dir, const QString &preset, bool mustExist, QString &chosen)> OpenDb;
    std::function<bool(const QString &dir, const QString &preset, QString &chosen)> SaveDb;
    // The program starts again on the ini's database.
    std::function<void()> Restart;
};

class TProjectDbFiles {
public:
    explicit TProjectDbFiles(TProjectDbHost host);
    ~TProjectDbFiles();

    // "Mentés más néven" and "Táblázat import"; both only for rights 100.
    void SaveAsDbClick();
    void blzatimport1Click();

    // The import's choice row (a memory table the record editor edits).
    TDataSet *ImportDataT();
    // Appends the chosen tables of the project `file` (design database; the
    // charts from its saved-data file). Each table in one transaction: a
    // failing table leaves none of its rows and is reported, later ones still
    // come in. The names of the tables brought in.
    QStringList Import(const QString &file, const TImportChoice &choice);

private:
    TProjectDbHost host_;
    std::unique_ptr<TDataSet> importData_;
};

} // namespace tv
