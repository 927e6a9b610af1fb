#pragma once
// Datasets of the data module over the saved-data, history, clipboard and
// block databases, and its memory tables. The data module inherits these
// structs; each dataset takes its columns from the table catalogue.

#include "database/dataset/DataSet.h"
#include <QObject>
#include <QString>

namespace tv {

class TConnection;

struct TSavedDataSets {
    // --- saved-data database (ConnectData) ---------------------------------
    TSqlTable *EventsT = nullptr;
    TSqlTable *AlarmsT = nullptr;
    TSqlTable *UserEventT = nullptr;
    TSqlTable *CallDoneT = nullptr;
    TSqlTable *SentEmailT = nullptr;
    TSqlTable *GrafikonT = nullptr;
    TSqlTable *GrafikonLinesT = nullptr;   // detail of GrafikonT
    TSqlTable *WeatherT = nullptr;         // shows the row with ID 1 only
    TSqlTable *WeatherCodeT = nullptr;
    TSqlTable *TodayImgT = nullptr;        // WeatherCode, filtered by the table rules
    TSqlTable *TomorrowImgT = nullptr;     // WeatherCode, filtered by the table rules
    TSqlTable *PopupPosT = nullptr;
    TSqlTable *StackValuesT = nullptr;     // template: its table name is set to "stackt" + ID
    TSqlTable *StackFilterT = nullptr;
    TSqlQuery *EmailGraphQ = nullptr;      // charts the logged-in user may see (:userrights)
    TSqlQuery *TreeGrafQ = nullptr;        // chart tree roots
    TSqlQuery *SentEmailQ = nullptr;       // texts set by their users; fields as the tables
    TSqlQuery *EventQ = nullptr;
    TSqlQuery *CallDoneQ = nullptr;
    TSqlQuery *WeatherQ = nullptr;

    // --- history database (UndoConnection) ---------------------------------
    TSqlTable *UndoLevelT = nullptr;
    TSqlTable *UndoValuesLevelT = nullptr;
    TSqlTable *UndoT = nullptr;            // template of "Undo" + level
    TSqlTable *UndoValuesSetsT = nullptr;  // template of "UndoValues" + level
    TSqlTable *UndoPlcT = nullptr;         // template of "UndoPlc" + level

    // --- clipboard (ClipConnection) and block files (BlockConnection) ------
    TSqlTable *ClipBoardT = nullptr;
    TSqlTable *BlockValuesT = nullptr;
    TSqlTable *BlockExpressionT = nullptr;

    // Creates every dataset above, owned by `owner`. The block connection is
    // set up by the map designer; it may be given later with SetConnection.
    void CreateSavedDataSets(QObject *owner, TConnection *data, TConnection *undo,
                             TConnection *clip, TConnection *block = nullptr);
};

// The sort of the telephone queue's index "IdoNdx": oldest first, and of two
// jobs of the same time the SMS first.
inline constexpr const char *HivasIndexSort = "Idopont;SMS DESC";
// The order of ValuesNowT once filled.
inline constexpr const char *ValuesNowSort = "PlcID;FCode;WordNo;BitNo";

struct TMemoryDataSets {
    TMemTable *MemControlsT = nullptr;     // given the Controls structure by its user
    TMemTable *ValuesNowT = nullptr;
    TMemTable *UserNowT = nullptr;
    TMemTable *EventXT = nullptr;
    TMemTable *EventXT1 = nullptr;
    TMemTable *HivasT = nullptr;
    TMemTable *SimulatorT = nullptr;
    TMemTable *SimulatorCopyT = nullptr;
    TMemTable *EmailTimeT = nullptr;
    TMemTable *UrlapTimeT = nullptr;
    TMemTable *NewValuesT = nullptr;
    TMemTable *ModValueT = nullptr;
    TMemTable *ValuesEditT = nullptr;
    TMemTable *SValuesEditT = nullptr;
    TMemTable *GMinMaxT = nullptr;

    // Lookup tables of the stored code sets, in fill order.
    TMemTable *UrlapListFiltersT = nullptr;
    TMemTable *DocFormatT = nullptr;
    TMemTable *MonitorFormatT = nullptr;
    TMemTable *FrequencyOfT = nullptr;
    TMemTable *UrlapIntervallT = nullptr;
    TMemTable *CommandTypeT = nullptr;
    TMemTable *DisplayContentT = nullptr;
    TMemTable *AudChT = nullptr;
    TMemTable *TableFormatT = nullptr;
    TMemTable *FCodeT = nullptr;
    TMemTable *ImageTypeT = nullptr;
    TMemTable *ValueTypeT = nullptr;
    TMemTable *CommTypeT = nullptr;
    TMemTable *ManufacturerT = nullptr;
    TMemTable *IntervallT = nullptr;
    TMemTable *Intervall2T = nullptr;
    TMemTable *SaveFlagT = nullptr;
    TMemTable *ControlTypeT = nullptr;
    TMemTable *PointerTypeT = nullptr;
    TMemTable *PointerLengthT = nullptr;
    TMemTable *ClickOperationT = nullptr;
    TMemTable *BtnClickOperationT = nullptr;
    TMemTable *AlakzatT = nullptr;
    TMemTable *GradientT = nullptr;
    TMemTable *LineStyleT = nullptr;
    TMemTable *ClockFormatT = nullptr;
    TMemTable *PointStyleT = nullptr;
    TMemTable *FieldTypeT = nullptr;
    TMemTable *AvgT = nullptr;
    TMemTable *EmailAlarmOptionT = nullptr;

    // Creates every memory table (closed and empty), owned by `owner`.
    void CreateMemoryDataSets(QObject *owner);
    // The lookup table of that name; nullptr when there is none.
    TMemTable *LookupDataSet(const QString &name) const;
    // Opens the telephone queue with its index "IdoNdx" active.
    void OpenHivasT();
};

} // namespace tv
