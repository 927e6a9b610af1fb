#pragma once
// Datasets and queries of the data module over the design database (the
// project file). The data module inherits this struct; each dataset takes
// its columns from the table catalogue. Table rules are attached elsewhere.

#include "database/dataset/DataSet.h"
#include <QObject>
#include <QString>

namespace tv {

class TConnection;

// Sorts the start-up gives the datasets once their rows are in order
// ("A;B" lists of the declared field names).
inline constexpr const char *ValuesSetsSort = "PlcID;FCode;WordNo;BitNo";
inline constexpr const char *TelefonSort = "TelefonGroupID;Prioritas";
inline constexpr const char *MapsSort = "MapIndex";
inline constexpr const char *UrLapListSort = "UrlapID;FIndex";

struct TDesignDataSets {
    TSqlTable *PlcT = nullptr;
    TSqlTable *ValuesSetsT = nullptr;
    TSqlTable *SavedFieldsT = nullptr;     // ValuesSets: the saving columns, "SaveFlag>=0"
    TSqlTable *SettingsT = nullptr;
    TSqlTable *MapsT = nullptr;
    TSqlTable *ControlsT = nullptr;
    TSqlTable *ColorSchemaT = nullptr;
    TSqlTable *CaptionSchemaT = nullptr;
    TSqlTable *UserT = nullptr;            // hides denied users
    TSqlTable *UserGroupT = nullptr;
    TSqlTable *FelbontasT = nullptr;
    TSqlTable *ImageT = nullptr;
    TSqlTable *TelefonGroupT = nullptr;
    TSqlTable *TelefonGroup2T = nullptr;   // second view, used for deletes
    TSqlTable *TelefonT = nullptr;
    TSqlTable *Telefon2T = nullptr;        // second view
    TSqlTable *TelEventLinkT = nullptr;    // detail of TelefonGroupT
    TSqlTable *EventGroupT = nullptr;
    TSqlTable *EventExpT = nullptr;
    TSqlTable *ReceptT = nullptr;
    TSqlTable *ReceptVarT = nullptr;       // detail of ReceptT
    TSqlTable *SaveReceptT = nullptr;      // detail of ReceptT
    TSqlTable *SaveReceptVarT = nullptr;   // detail of SaveReceptT
    TSqlTable *EmailT = nullptr;
    TSqlTable *UrLapT = nullptr;
    TSqlTable *UrLapListT = nullptr;       // detail of UrLapT
    TSqlTable *MonitorT = nullptr;
    TSqlTable *MonitorLineT = nullptr;     // detail of MonitorT
    TSqlTable *StackT = nullptr;
    TSqlTable *StackFieldsT = nullptr;     // detail of StackT
    TSqlTable *SetByPCT = nullptr;         // filtered to this computer by the start-up
    TSqlTable *CommandListT = nullptr;
    TSqlTable *CommandsT = nullptr;
    TSqlTable *ALevelT = nullptr;
    TSqlTable *DuplaT = nullptr;           // the designer's duplication parameters (one row)

    TSqlQuery *EmailMapQ = nullptr;        // pages the user may see (:userrights)
    TSqlQuery *EmailUrlapQ = nullptr;      // forms the user may see (:userrights)
    TSqlQuery *TreeMapsQ = nullptr;        // possible tree parents of page :mapid

    // Creates every dataset above on `design`, owned by `owner`, with its
    // columns, filters, sorts and master-detail links.
    void CreateDesignDataSets(QObject *owner, TConnection *design);
};

} // namespace tv
