#pragma once
// The saving PC of a project: the one SetByPC row with SaveData set.
// LookSaveData settles it once per start; with several rows marked the user
// picks one in TSaveDataPCForm (its logic here, its window in the widget
// layer).

#include "common/HelpKeywords.h"
#include <QList>
#include <QString>
#include <functional>

namespace tv {

class TConnection;
class TDataSet;

struct TSetByPCRow {
    int ID = 0;
    bool SaveData = false;
    QString PcName;
};

// The rows of SetByPC, in ID order.
QList<TSetByPCRow> ReadSetByPC(TConnection *design);

// TSaveDataPCForm without its window: the rows, the check box changes and
// the closing rule (only with exactly one PC marked).
class TSaveDataPCForm {
public:
    explicit TSaveDataPCForm(TConnection *design);
    QList<TSetByPCRow> Rows;
    void SetSaveData(int row, bool on);
    // The message that keeps the window open, or an empty text: then the
    // changed rows are written.
    QString FormClose();
    static QString Caption() { return QStringLiteral("Adatmentés kiválasztása"); }
    static QString HelpKeyword() { return tv::HelpKeyword(QStringLiteral("TSaveDataPCForm")); }
    static QString LabelText();

private:
    TConnection *design_;
    QList<TSetByPCRow> stored_;
};

// TMainForm.LookSaveData: more than one row marked → `choose` (the window; headless
// runs log it and leave the table); none → this PC's row (`setByPCT`, the
// data module's filtered table) is marked. Failures are logged.
void SettleSavingPC(TConnection *design, TDataSet *setByPCT, const std::function<void()> &choose);

// True when this PC saves (SetByPCTSaveData).
bool IsSavingPC(const TDataSet *setByPCT);

} // namespace tv
