#include "designer/runtime/MapForm.h"
#include "database/dataset/DataSet.h"

namespace tv {

TMapForm::TBoxes TMapForm::CheckBoxRules(bool onlyPopup, bool onlyTreeRoot)
{
    TBoxes b;
    b.OnlyPopupEnabled = !onlyTreeRoot;
    b.NoClosePopupEnabled = onlyPopup && !onlyTreeRoot;
    return b;
}

bool TMapForm::FormClose(bool ok)
{
    Message.clear();
    const bool editing = maps_.State() == DataSetState::Edit || maps_.State() == DataSetState::Insert;
    if (!ok) {
        if (editing)
            maps_.Cancel();
        return true;
    }
    if (!editing)
        return true;
    if (maps_.FieldByName(QStringLiteral("MapName"))->AsString().trimmed().isEmpty()) {
        Message = QStringLiteral("A fejléc nincs kitöltve!");
        return false;
    }
    if (maps_.FieldByName(QStringLiteral("Color"))->IsNull()) {
        Message = QStringLiteral("A háttérszín nincs kitöltve!");
        return false;
    }
    try {
        maps_.Post();
    } catch (...) {
        // The Maps rules said why on the error line (a name already taken);
        // the row stays unsaved in the dialog.
        return false;
    }
    return true;
}

} // namespace tv
