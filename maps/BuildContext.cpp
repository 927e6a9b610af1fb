/*
 * Supports the control creators with named access to the current row, map fonts, the row ID kept
 * as a property on each control, and the one shared chart creator. A jump bound here turns a click
 * into a TControlHit for the main form, whose answer may switch the clicked image.
 */
#include "app/core/MainForm.h"
#include "controls/BlinkImage.h"
#include "maps/EntryForms.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "common/Log.h"
#include "database/dataset/DataSet.h"
#include <QFontDatabase>
#include <QSet>

namespace tv {

void BindJump(TMainForm *core, TAbra *figure)
{
    figure->OnClick = [core, figure](QObject *) {
        TControlHit hit = HitOf(figure);
        auto *image = qobject_cast<TBlinkImage *>(figure);
        if (image) {
            hit.IsImage = true;
            hit.ImageIndex = image->ImageIndex();
            hit.ImageCount = image->ImageCount();
        }
        // The answer is an image index; it is used only for a TBlinkImage and only when it differs
        // from the one shown.
        const int next = core->JumpClick(hit);
        if (image && next != image->ImageIndex())
            image->SetImageIndex(next);
    };
}

TField *TBuildContext::f(const char *name) const { return row.FieldByName(QLatin1String(name)); }
bool TBuildContext::isNull(const char *name) const
{
    // A missing column, a null and an empty text all count as null, so callers can keep a
    // control's default in each case.
    TField *fld = row.FindField(QLatin1String(name));
    return !fld || fld->IsNull() || fld->AsString().isEmpty();
}
int TBuildContext::i(const char *name) const { return int(f(name)->AsInteger()); }
QString TBuildContext::s(const char *name) const { return f(name)->AsString(); }
bool TBuildContext::b(const char *name) const { return f(name)->AsBoolean(); }

std::function<QWidget *(TMainForm *, TBuildContext &)> &TMapPages::chartCreator()
{
    // Created on the first call, so it can be filled at any point of start-up; it stays empty
    // until SetChartCreator runs.
    static std::function<QWidget *(TMainForm *, TBuildContext &)> creator;
    return creator;
}

void TMapPages::SetChartCreator(std::function<QWidget *(TMainForm *, TBuildContext &)> creator)
{
    chartCreator() = std::move(creator);
}

// An unset property converts to 0, so 0 cannot serve as a row's ID.
int TagOf(const QObject *o) { return o ? o->property("Tag").toInt() : 0; }
void SetTag(QObject *o, int tag) { o->setProperty("Tag", tag); }

QFont MapFont(const QString &family, bool bold, bool italic)
{
    QFont f;
    if (!family.isEmpty()) {
        static QSet<QString> missing;
        if (QFontDatabase::hasFamily(family)) {
            f.setFamily(family);
        } else {
            // Substitutes (Arial -> Liberation Sans) still give a close face.
            f.setFamily(family);
            // The set lives as long as the program, which keeps repeated controls from logging the
            // same family again.
            if (!missing.contains(family)) {
                missing.insert(family);
                WriteLog(QStringLiteral("Hiányzó betűtípus: ") + family);
            }
        }
    }
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

} // namespace tv
