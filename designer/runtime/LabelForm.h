#pragma once
// The text dialog "Szöveges változó adatai" without widgets: its field map,
// the eleven modes and their settings pages, and the tab list of a page
// control (captions in Caption, pictures in Files, one line each).

#include "designer/runtime/PropertyFields.h"
#include <QStringList>

namespace tv {

struct TTabRow {
    QString Caption;
    QString Bitmap;
    int Index = 0;
    bool operator==(const TTabRow &o) const = default;
};

class TLabelForm {
public:
    static constexpr const char *ClassName = "TLabelForm";
    static constexpr const char *Caption = "Szöveges változó adatai";

    // The settings page under "Működés".
    enum class TPage { SimpleText, VariableText, Url, Events, TabList, Recipe, Pdf, Clock, Nothing, Video };
    // "Működés" on ControlType2, in list order.
    static const QList<TFieldCode> &Modes();
    // The page of a stored mode; Nothing for a code without an item.
    static TPage PageOf(const Variant &controlType2);
    // The fields of one page (the memo of several pages is one column, so
    // each page has its own editors) and those under and beside the pages.
    static const QList<TFieldSpec> &PageFields(TPage page);
    static const QList<TFieldSpec> &CommonFields();
    // "Elrendezés" of the tab list on Alignment.
    static const QList<TFieldCode> &TabLayouts();

    // Rows 0..n-1 of the tab list, n the longer of the two texts' line counts.
    static QList<TTabRow> ReadTabs(const QString &caption, const QString &files);
    // Captions and pictures in row order, each followed by a line break.
    static QString TabCaptions(const QList<TTabRow> &rows);
    static QString TabFiles(const QList<TTabRow> &rows);
    // The row "add" appends: a copy of the last with the next Index.
    static TTabRow NewTab(const QList<TTabRow> &rows);

    static QString PdfFilter() { return QStringLiteral("Pdf fájlok (*.pdf)"); }
};

} // namespace tv
