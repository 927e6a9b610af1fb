// Rules of event conditions, e-mail and form definitions, stacks, settings,
// screen sizes, weather, users and recipes.
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/tables/ObjectTables.h"
#include "database/tables/RuleSupport.h"
#include <cmath>

namespace tv {
namespace rules {

namespace {

// Mirrors whose source opens, closes, posts and deletes rows.
void AttachMirror(TDataSet *source, TMemTable *mirror, bool rebuildOnOpen)
{
    // Without the flag no open or close handler is set, as for EventExpT and its EventXT, so the
    // mirror has to be opened and first filled from elsewhere; posts and deletes are still
    // followed.
    if (rebuildOnOpen) {
        source->AfterOpen = [mirror](TDataSet &x) {
            try {
                x.First();
                MirrorRebuild(*mirror, x);
            } catch (const std::exception &e) {
                // The failure ends here on the error line, so the source itself still counts as
                // opened even when its mirror could not be rebuilt.
                ErrorInfo(QStringLiteral("Hiba a ") + mirror->Name() + QStringLiteral(" újraépítésekor. ") + ExceptionText(e));
            }
        };
        source->AfterClose = [mirror](TDataSet &) { mirror->Close(); };
    }
    source->AfterPost = [mirror](TDataSet &x) { MirrorUpdateOrRebuild(*mirror, x); };
    // Done before the delete because the ID is read from the current row, and afterwards the
    // cursor no longer stands on that row.
    source->BeforeDelete = [mirror](TDataSet &x) {
        if (mirror->Active())
            MirrorDelete(*mirror, F(x, "ID")->Value());
    };
}

// Fills the question, header and field type of a form line from the variable just picked, all
// looked up in ValuesSetsT by the new VarID.
void UrLapListVarIDChange(TDm &dm, TField &f)
{
    TDataSet &list = *f.DataSet();
    if (f.IsNull() || !dm.ValuesSetsT->Active())
        return;
    TDataSet &vs = *dm.ValuesSetsT;
    const QList<Variant> key{f.Value()};
    const Variant typeI = vs.Lookup(QStringLiteral("ID"), key, QStringLiteral("TypeI"));
    const Variant name = vs.Lookup(QStringLiteral("ID"), key, QStringLiteral("ValueName"));
    // Both lookups null is taken as no such variable; the texts and field type already in the line
    // are then left as they are.
    if (name.isNull() && typeI.isNull())
        return;
    QString text = vs.Lookup(QStringLiteral("ID"), key, QStringLiteral("LongName")).toString();
    if (text.isEmpty())
        text = name.toString();
    // Question and Header are set in separate try blocks, so a failure of the first does not keep
    // the second from being filled.
    try {
        F(list, "Question")->SetAsString(text);
    } catch (...) {
    }
    try {
        F(list, "Header")->SetAsString(text);
    } catch (...) {
    }
    const int type = int(typeI.toInt());
    const Variant scale = vs.Lookup(QStringLiteral("ID"), key, QStringLiteral("Scale"));
    // Scale decides first and the type then overrides it: type 0 with scale 1 gives 2, type 0 with
    // scale 0.1 gives 3, but type 10 with scale 0.1 gives 5 and type 1 gives 1 whatever the scale.
    int fieldType = scale.toDouble() != 1 ? 3 : 2;
    if (type == 1)
        fieldType = 1;
    else if (type == 10)
        fieldType = 5;
    F(list, "FieldType")->SetAsInteger(fieldType);
}

// Runs after every post of a stack row, but only a stack whose table does not exist yet goes on to
// SyncStackTable. A failure is reported and not passed on, since the row itself is already stored.
void StackAfterPost(TDm &dm, TDataSet &x)
{
    const int id = int(F(x, "ID")->AsInteger());
    try {
        if (dm.ConnectData->TableExists(StackTableName(id)))
            return;
        SyncStackTable(dm.StackValuesT, id);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a verem táblázat létrehozásakor. ") + ExceptionText(e));
    }
}

void SettingsAfterPost(TDm &dm, TDataSet &x)
{
    if (!dm.MainWindow || dm.StartingUp)
        return;
    TField *zoom = x.FindField(QStringLiteral("Zoom"));
    if (!zoom || zoom->IsNull())
        return;
    // Whole percents: FZoom x 100 is not exactly 110 or 55 as a float.
    if (std::llround(dm.MainWindow->GetZoom() * 100.0) != zoom->AsInteger())
        dm.MainWindow->SetZoom(double(zoom->AsInteger()));
}

} // namespace

// The tables and the fields named here must exist before this runs, as handlers are put straight
// on them. The handlers keep the address of dm, so they must not run after it is destroyed.
void AttachOtherRules(TDm &dm)
{
    TDm *d = &dm;
    AttachMirror(dm.EventExpT, dm.EventXT, false);
    AttachMirror(dm.EmailT, dm.EmailTimeT, true);
    AttachMirror(dm.UrLapT, dm.UrlapTimeT, true);

    dm.UrLapT->AfterInsert = [](TDataSet &x) {
        F(x, "FrequencyOf")->SetAsInteger(1);
        // Times are fractions of a day, so 8/24 is eight in the morning.
        F(x, "Idopont")->SetAsDateTime(8.0 / 24.0);
        F(x, "DefIntervall")->SetAsInteger(31);
        F(x, "DocFormat")->SetAsInteger(0);
    };
    // The next index is taken before the insert starts, because reading it moves the cursor to the
    // last row, and that would disturb a row already being inserted. A last FIndex of 7 gives 8,
    // an empty list gives 1. It is the last row's value and not the maximum, so the list has to be
    // in FIndex order.
    dm.UrLapListT->BeforeInsert = [d](TDataSet &x) {
        d->Rules().UrlapListNextIndex = 1;
        if (!x.IsEmpty()) {
            x.Last();
            d->Rules().UrlapListNextIndex = int(F(x, "FIndex")->AsInteger()) + 1;
        }
    };
    auto formId = [d](TDataSet &x) {
        if (d->UrLapT->Active() && !d->UrLapT->IsEmpty())
            F(x, "UrlapID")->SetValue(F(d->UrLapT, "ID")->Value());
    };
    dm.UrLapListT->AfterInsert = [d, formId](TDataSet &x) {
        F(x, "FIndex")->SetAsInteger(d->Rules().UrlapListNextIndex);
        F(x, "FieldType")->SetAsInteger(3);
        F(x, "Filter")->SetAsInteger(0);
        formId(x);
    };
    // Set again at every post, not only on insert: a line goes to the form that is current when it
    // is stored. With no open form or no form row, UrlapID keeps its value.
    dm.UrLapListT->BeforePost = formId;
    F(dm.UrLapListT, "VarID")->OnChange = [d](TField &f) { UrLapListVarIDChange(*d, f); };

    dm.StackT->AfterPost = [d](TDataSet &x) { StackAfterPost(*d, x); };
    dm.SettingsT->AfterPost = [d](TDataSet &x) { SettingsAfterPost(*d, x); };
    dm.SetByPCT->AfterPost = [d](TDataSet &x) { SettingsAfterPost(*d, x); };

    // Turns a text such as "1920x1080" into the usable area. With a frame width of 4 and a caption
    // height of 20 it gives 1920 - 8 = 1912 and 1080 - 20 - 91 = 969. Blanks around the numbers
    // are allowed, but the separator must be a small x; without it Width and Height stay
    // unchanged.
    F(dm.FelbontasT, "Felbontas")->OnChange = [d](TField &f) {
        const QString text = f.AsString();
        const qsizetype x = text.indexOf(QLatin1Char('x'));
        if (x < 0)
            return;
        const int w = text.left(x).trimmed().toInt();
        const int h = text.mid(x + 1).trimmed().toInt();
        F(f.DataSet(), "Width")->SetAsInteger(w - 2 * d->ScreenMetrics.FrameWidth);
        F(f.DataSet(), "Height")->SetAsInteger(h - d->ScreenMetrics.CaptionHeight - 91);
    };

    // Which image rows pass depends on the current weather row, so the filter is applied again on
    // every scroll of WeatherQ. Each image has its own try, so a failure with today's does not
    // stop tomorrow's.
    auto openImages = [d](TDataSet &) {
        for (TDataSet *img : {static_cast<TDataSet *>(d->TodayImgT), static_cast<TDataSet *>(d->TomorrowImgT)}) {
            try {
                if (img->Active())
                    img->SetFiltered(true);
                else
                    img->Open();
            } catch (...) {
            }
        }
    };
    dm.WeatherQ->AfterScroll = openImages;
    dm.WeatherCodeT->AfterOpen = openImages;
    // The returned filter keeps only the pointer to the column name, so the argument must outlive
    // the handler, as a string literal does.
    auto codeFilter = [d](const char *column) {
        return [d, column](TDataSet &x) {
            // With no weather row to compare with, no image row passes.
            if (!d->WeatherQ->Active() || d->WeatherQ->IsEmpty())
                return false;
            return Variant::compare(F(x, "Kod")->Value(), F(d->WeatherQ, column)->Value(), false) == 0;
        };
    };
    dm.TodayImgT->OnFilterRecord = codeFilter("ForeCastTodayCode");
    dm.TomorrowImgT->OnFilterRecord = codeFilter("ForeCastTomorowCode");
    dm.TodayImgT->SetFiltered(true);
    dm.TomorrowImgT->SetFiltered(true);

    // The prompt appears only as display text; an editor asks with display false and gets the
    // empty stored value, so the prompt cannot be posted as a name.
    F(dm.UserNowT, "UserNev")->OnGetText = [](const TField &f, bool display) {
        const QString s = f.AsString();
        return s.isEmpty() && display ? QStringLiteral("Itt lépj be!") : s;
    };
    // One star for each stored character, for display only. The text for editing stays unmasked,
    // otherwise the stars themselves would be written back.
    auto stars = [](const TField &f, bool display) {
        const QString s = f.AsString();
        return display ? QString(s.size(), QLatin1Char('*')) : s;
    };
    F(dm.UserNowT, "PassNow")->OnGetText = stars;
    F(dm.UserT, "PassNow")->OnGetText = stars;

    dm.SaveReceptT->AfterInsert = [](TDataSet &x) { F(x, "Idopont")->SetAsDateTime(TClock::Now()); };
}

} // namespace rules
// Brings the dataset and its mirror into line with conditions stored or removed outside EventExpT.
// The requery comes first because Locate below can find an added ID only once its row has been
// read.
void TDm::FollowStoredConditions(const QList<int> &added, const QList<int> &removed)
{
    try {
        if (EventExpT->Active())
            EventExpT->Requery();
        if (!EventXT->Active())
            return;
        for (int id : removed)
            rules::MirrorDelete(*EventXT, Variant(id));
        // An added ID that EventExpT does not hold is passed over.
        for (int id : added)
            if (EventExpT->Locate(QStringLiteral("ID"), Variant(id)))
                rules::MirrorUpdate(*EventXT, *EventExpT);
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
        // A failure may leave the mirror half updated, so it is built anew from the whole dataset
        // instead of being continued.
        rules::MirrorRebuild(*EventXT, *EventExpT);
    }
}

} // namespace tv
