// The settings' font buttons and the screen size choice.
#include "app/core/MainForm.h"
#include "common/FontText.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"

namespace tv {

namespace {
TDataSet *settingsRow()
{
    TDataSet *s = Dm ? Dm->SettingsT : nullptr;
    return s && s->Active() && !s->IsEmpty() ? s : nullptr;
}

void editRow(TDataSet *s)
{
    if (s->State() != DataSetState::Edit && s->State() != DataSetState::Insert)
        s->Edit();
}
} // namespace

void TMainForm::FontBtnClick(TFontButton which)
{
    TDataSet *s = settingsRow();
    if (!s)
        return;
    const bool equal = s->FieldByName(QStringLiteral("GrafTreeEqualMap"))->AsBoolean();
    QStringList fields;
    switch (which) {
    case TFontButton::Alarm: fields << QStringLiteral("AlarmFont"); break;
    case TFontButton::MapsTree: fields << QStringLiteral("TreeFont"); break;
    case TFontButton::MapsPages: fields << QStringLiteral("MapPagesFont"); break;
    case TFontButton::GrafikonTree: fields << QStringLiteral("GrafTreeFont"); break;
    case TFontButton::GrafikonPages: fields << QStringLiteral("GrafPagesFont"); break;
    }
    const bool tree = which == TFontButton::MapsTree || which == TFontButton::GrafikonTree;
    if (tree && equal)   // both trees start from the map tree's font and take the new one
        fields = {QStringLiteral("TreeFont"), QStringLiteral("GrafTreeFont")};
    TFontDesc initial = DefaultWindowFont();
    StrToFont(initial, s->FieldByName(fields.first())->AsString());
    UserPrompt().ChooseFont(initial, [this, fields](const TFontDesc &font) {
        TDataSet *row = settingsRow();
        if (!row)
            return;
        editRow(row);   // posted by the next page change
        for (const QString &f : fields)
            row->FieldByName(f)->SetAsString(FontToStr(font));
        CreateTree();   // the trees, tabs and alarm text take the fonts
    });
}

void TMainForm::DisplaySizeChosen(int felbontasID)
{
    TDataSet *s = settingsRow();
    if (!s || felbontasID <= 0)
        return;
    editRow(s);
    s->FieldByName(QStringLiteral("Felbontas"))->SetAsInteger(felbontasID);
}

} // namespace tv
