#pragma once
// The button dialog "Gomb adatok" (TButtonForm) without widgets: the click
// operations and their settings pages, the field map, the picture lines of
// Files and the closing checks of the variable.

#include "designer/runtime/PropertyFields.h"

namespace tv {

class TButtonForm {
public:
    static constexpr const char *HelpKeyword = "gombobjektumtulajdinságok";

    // "Működés" on ClickOperation, in list order.
    static const QList<TFieldCode> &OperationCodes();
    enum class Page { Control, Radio, Map, Chart, Url, Info, Check, RadioGroup, Recipe, Form, Alarm, PopupChart };
    // The page of a stored code (an unknown code: the control-button page).
    static Page PageOf(const Variant &clickOperation);
    // Codes whose button writes a variable (0, 2, 5, 7, 8); and those that
    // keep one (those and 14).
    static bool WritesVariable(int code);
    static bool KeepsVariable(int code);
    // "Elrendezés" on Alignment.
    static const QList<TFieldCode> &LayoutCodes();

    // Every bound editor (the frame's jump, schema and hint pieces aside).
    static QList<TFieldSpec> Fields();

    // Files with `file` appended as a new line ("Kép hozzáad").
    static QString AddPictureLine(const QString &files, const QString &file);
    // Files with line `line` (1 or 2) replaced or added; line 2 of an empty
    // Files gets an empty line 1 before it.
    static QString SetPictureLine(const QString &files, int line, const QString &file);
    // The lines of Files (CR LF or LF).
    static QStringList PictureLines(const QString &files);

    // The notice for the variable a writing button names, through
    // LocValuesSetsT (moves valuesSets' cursor): empty when it is found with
    // scale 1.
    static QString VariableNotice(TDataSet &valuesSets, const QString &captionValue);
};

} // namespace tv
