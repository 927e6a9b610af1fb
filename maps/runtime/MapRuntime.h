#pragma once
// Map screen helpers without widgets: component names of map controls, the
// value formatter and the fixed break-point parser.

#include <QString>
#include <QStringList>

namespace tv {

class TDataSet;

// Kind word + "_" + MapID + "_" + ID of the current Controls row; an
// unknown type gives "Control error! Type:" + the stored type.
QString ControlName(const TDataSet &ControlsT);
QString ControlName(const QString &controlType, int displayContent, int mapID, int ID);

// The text of Value in the value format code Fmt (TTableFormat).
QString VarTypeStr(int Fmt, double Value);
// The lines of a stored list text (CR LF or LF; a last line break ends it).
QStringList CaptionLines(const QString &text);

// Frame n of an image's picture list (Caption): line n is a file name,
// optionally ";" and the transparent colour; without ";" the row's
// ColorValue when it has one. No colour (or one that does not parse):
// kNoTransparent. False when n is no line of the list.
constexpr quint32 kNoTransparent = 0x1FFFFFFF;
bool ImageFrame(const QString &caption, int n, const QString &colorValue, QString &file, quint32 &transparent);

// One entry per item separated by blanks, commas, semicolons or full stops;
// anything but digits is reported once per character on the error line.
QStringList ParseFixBreakPoints(const QString &Text);
// The fixed break points as whole numbers; empty entries are skipped, any
// other entry that is no whole number throws (the chart fails as a whole).
QList<int> FixBreakPointOffsets(const QString &Text);

// Screen value of a stored one (halves to even), and back.
int Zoomed(double stored, double zoom);
int Unzoomed(int screen, double zoom);

} // namespace tv
