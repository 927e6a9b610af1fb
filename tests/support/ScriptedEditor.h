#pragma once
// The record editor hook of the tests: TTorzsEdit driven as a user would.

#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"
#include <functional>

namespace tvtest {

using namespace tv;

// The record editor as a user drives it: the fields are filled, then OK
// (until the editor closes) or Cancel.
struct ScriptedEditor : TRecordEditorHook {
    std::function<void(TDataSet &)> fill;
    bool ok = true;
    std::function<void()> during;
    bool ShowRecordEditor(TTorzsEdit &e) override
    {
        e.FormShow();
        if (during)
            during();
        if (fill)
            fill(*e.FTabTable);
        if (!ok) {
            e.CloseCancel();
            return false;
        }
        const TTorzsEdit::TCloseResult r = e.CloseOk();
        if (!r.Close)
            e.CloseCancel();
        return r.Posted;
    }
};

} // namespace tvtest
