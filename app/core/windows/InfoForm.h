#pragma once
// The information window of a map button (TInfoForm) without its widgets.
// Its text comes from the file the Controls row's Caption names (a stored
// path, "\" and relative paths allowed) or else from the Caption itself;
// plain text or HTML. An RTF file is shown as it is and cannot be edited,
// so it is never overwritten. Only the row's ReadOnly decides editing
// otherwise.

#include <QString>

namespace tv {

class TDataSet;

enum class TInfoTextKind { Plain, Html, Rtf };

class TInfoForm {
public:
    static QString DefaultCaption() { return QStringLiteral("Információs ablak"); }
    int ID = 0;             // the Controls row shown
    bool Modify = false;    // the text was changed
    QString Caption = DefaultCaption();
    bool ReadOnly = false;
    QString Text;
    TInfoTextKind Kind = TInfoTextKind::Plain;
    QString FileName;       // the existing file the text came from; empty: the row's Caption

    // Reads the row with ID `id` of `controls`; false when there is none.
    bool Open(TDataSet &controls, int id);
    bool CanEdit() const { return !ReadOnly && Kind != TInfoTextKind::Rtf; }
    void TextChanged() { Modify = true; }
    // The close. With result OK and a changed text: into the file the row's
    // Caption names, else into Caption (posted). A missing row or a file that
    // cannot be written is reported on the error line (the old file stays);
    // false then.
    bool FormClose(bool resultOk, const QString &text, TDataSet &controls);

    static TInfoTextKind KindOf(const QString &text, const QString &fileName);
    // The existing file a Caption names, or an empty text.
    static QString CaptionFile(const QString &caption);

private:
    bool win1250_ = false;   // the file was not UTF-8: written back the same way
};

} // namespace tv
