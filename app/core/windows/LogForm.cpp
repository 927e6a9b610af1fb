/*
 * Loads the log file's text once per showing: FormShow sets Elso, and the first FormActivate after
 * it clears the flag and reads the file through ReadLogFile.
 */
#include "app/core/windows/LogForm.h"
#include "common/Log.h"
#include "common/Win1250.h"
#include <QFile>

namespace tv {

bool TLogForm::FormActivate(QString &text)
{
    if (!Elso)
        return false;
    Elso = false;
    text = ReadLogFile(LogFileName());
    return true;
}

QString TLogForm::ReadLogFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = FromWin1250(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace tv
