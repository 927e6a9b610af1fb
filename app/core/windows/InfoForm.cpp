/*
 * Loads and saves a text held either in a control row's Caption column or in the file that column
 * names. Open finds the source, decodes the text and sets its kind; FormClose looks the row up
 * again and writes to the column or the file. ID and win1250_ pass from Open to FormClose, so a
 * successful Open must come first, and nothing is saved unless Modify is set.
 */
#include "app/core/windows/InfoForm.h"
#include "common/ErrorLine.h"
#include "common/ProgramDir.h"
#include "common/Win1250.h"
#include "database/dataset/DataSet.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace tv {

QString TInfoForm::CaptionFile(const QString &caption)
{
    const QString t = caption.trimmed();
    // Text of several lines cannot be a path. A single line naming no existing file also gives an
    // empty result, and callers then treat the caption as the text itself.
    if (t.isEmpty() || t.contains(QLatin1Char('\n')))
        return {};
    const QString path = NormalizeStoredPath(t);
    return QFileInfo(path).isFile() ? path : QString();
}

TInfoTextKind TInfoForm::KindOf(const QString &text, const QString &fileName)
{
    // Trimming lets the markers be found behind leading blanks. Content goes before the suffix for
    // RTF: an .html file starting with "{\rtf" is Rtf.
    const QString head = text.left(512).trimmed().toLower();
    if (head.startsWith(QStringLiteral("{\\rtf")))
        return TInfoTextKind::Rtf;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
        head.startsWith(QStringLiteral("<!doctype html")) || head.startsWith(QStringLiteral("<html")))
        return TInfoTextKind::Html;
    return TInfoTextKind::Plain;
}

bool TInfoForm::Open(TDataSet &controls, int id)
{
    if (!controls.Active() || !controls.Locate(QStringLiteral("ID"), Variant(id)))
        return false;
    ID = id;
    Modify = false;
    Caption = controls.FieldByName(QStringLiteral("Fejlec"))->AsString();
    ReadOnly = controls.FieldByName(QStringLiteral("ReadOnly"))->AsBoolean();
    const QString caption = controls.FieldByName(QStringLiteral("Caption"))->AsString();
    FileName = CaptionFile(caption);
    Text = caption;
    win1250_ = false;
    if (!FileName.isEmpty()) {
        QFile f(FileName);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            QStringDecoder utf8(QStringDecoder::Utf8);
            Text = utf8(bytes);
            // Bytes that are not valid UTF-8 are read as Windows-1250, and the flag makes
            // FormClose write the same encoding back.
            if (utf8.hasError()) {
                Text = FromWin1250(bytes);
                win1250_ = true;
            }
        }
    }
    Kind = KindOf(Text, FileName);
    return true;
}

bool TInfoForm::FormClose(bool resultOk, const QString &text, TDataSet &controls)
{
    if (!resultOk || !Modify)
        return true;
    try {
        // The dataset may have moved to another row since Open, or the row may be gone, so it is
        // located again by ID.
        if (!controls.Active() || !controls.Locate(QStringLiteral("ID"), Variant(ID))) {
            ErrorInfo(QStringLiteral("Az információs ablak vezérlője már nem létezik. ID:") + QString::number(ID));
            return false;
        }
        const QString file = CaptionFile(controls.FieldByName(QStringLiteral("Caption"))->AsString());
        if (!file.isEmpty()) {
            // QSaveFile replaces the target only in commit(), so a failed or short write leaves
            // the old file as it was.
            QSaveFile f(file);
            const QByteArray bytes = win1250_ ? ToWin1250(text) : text.toUtf8();
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
                ErrorInfo(QStringLiteral("Az információs fájl nem írható: ") + file + QLatin1Char(' ') + f.errorString());
                return false;
            }
            return true;
        }
        controls.Edit();
        controls.FieldByName(QStringLiteral("Caption"))->SetAsString(text);
        controls.Post();
        return true;
    } catch (const std::exception &e) {
        // An exception between Edit and Post would leave the row in edit state, so the change is
        // dropped before the error is shown.
        if (controls.State() != DataSetState::Browse)
            controls.Cancel();
        ErrorInfo(QStringLiteral("Az információs ablak szövege nem menthető: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace tv
