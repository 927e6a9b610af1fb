#pragma once
// The program's ini file. Sections and keys are case-insensitive and kept as
// plain UTF-8 text, spaces and accented letters included. Like the Windows
// profile API, every write reaches the disk at once: the file is re-read
// under a lock, changed and replaced atomically, so two programs writing the
// same file lose nothing. The file is owner-only: it can hold passwords.

#include <QString>
#include <QStringList>
#include <memory>

namespace tv {

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);
    ~TIniFile();
    QString FileName() const;

    QString ReadString(const QString &section, const QString &key, const QString &def = {}) const;
    int ReadInteger(const QString &section, const QString &key, int def = 0) const;
    double ReadFloat(const QString &section, const QString &key, double def = 0) const;
    bool ReadBool(const QString &section, const QString &key, bool def = false) const;

    // Each write returns false (and leaves the file as it was) when the file
    // cannot be written.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteFloat(const QString &section, const QString &key, double value);
    bool WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSection(const QString &section) const;   // key names
    QStringList ReadSections() const;
    bool DeleteKey(const QString &section, const QString &key);
    bool EraseSection(const QString &section);
    // Writes are immediate; kept for callers that flush before exiting.
    void UpdateFile() {}

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The program's ini object (ProgramDir() + ExeBaseName() + ".ini"), created
// on first use.
TIniFile &IniFile();
// Points the program ini at another file (tests); null restores the default.
void SetIniFileName(const QString &fileName);

} // namespace tv
