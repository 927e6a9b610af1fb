/*
 * Translates the class name of a window or the object name of a page into a help keyword through
 * one hash filled from a literal table. The hash is built on the first lookup and only read
 * afterwards, so a new window or page needs nothing but a new row. Names are matched exactly, case
 * included.
 */
#include "common/HelpKeywords.h"
#include <QHash>

namespace tv {

namespace {
// The table is a function-local static, which C++ initialises once, on the first call, even when
// several threads arrive together. It is const, so later readers need no lock.
const QHash<QString, QString> &Table()
{
    static const QHash<QString, QString> t = [] {
        // Each row is a name followed by its keyword. Keywords may repeat: "TMainForm", "Pages"
        // and "MapPages" all lead to "általánosleírás". Names should not, because the hash holds
        // one keyword for each name.
        static const char *const rows[][2] = {
            // windows
            {"TMainForm", "általánosleírás"},
            {"TPortForm", "plcwindow"},
            {"TPlcForm", "plckommunikációsablak"},
            {"TExpressionForm", "képletépítő"},
            {"TColorSchemaForm", "színsémák"},
            {"TPolygonForm", "poligonszerkesztőablak"},
            {"TShapeForm", "alakzatobjektumtulajdonságok"},
            {"TValueForm", "értékkijelzőobjektumtulajdonságok"},
            {"TButtonForm", "gombobjektumtulajdinságok"},
            {"TBarGraphForm", "bárgráfobjektumtulajdinságok"},
            {"TMeterForm", "mérőóraobjektumtulajdonságok"},
            {"TLabelForm", "szövegobjektumtulajdonságok"},
            {"TMapForm", "térképoldallétrehozása"},
            {"TParGrafForm", "paramétergrafikonszerkesztése"},
            {"TNewValsForm", "változótáblázathozzáadása"},
            {"TChartForm", "grafikonobjektumatérképre"},
            {"TInfoForm", "információsablak"},
            {"TUserNewForm", "újfelhasználófelvétele"},
            {"TUserForm", "jelszómegadás"},
            {"TFelbontasForm", "képernyőfelbontás"},
            {"TImageForm", "képobjektumtulajdonságok"},
            {"TPopupMapForm", "felugrótérképablakok"},
            {"TPlcEditForm", "plchozzáadás"},
            {"TMoveValsForm", "változókáthelyezése"},
            {"TKeyPad", "változóértékmegadás"},
            {"TEventExpForm", "eseményfeltételekmegadása"},
            {"TBlockPaste", "térképblokkbeillesztése"},
            {"TNewValueForm", "változókhozzáadása"},
            {"TVarFindForm", "változóhozzáadásaagrafikonhoz"},
            {"TModValueForm", "változóértékmegadás"},
            {"TSelReceptForm", "receptkiválasztás"},
            {"TUrlapForm", "űrlapadatok"},
            {"TLogForm", "hibaüzenetek"},
            {"TInspectorForm", "objektumtulajdonságokablak"},
            {"TDuplikalForm", "objektumduplikálás"},
            {"TSaveDataPCForm", "adatmentéstvégzőpcnevénekkiválasztása"},
            {"TExcelImportForm", "változókimportálása"},
            {"TPathFind", "elérésiútváltás"},
            {"TSameForm", "egyezőváltozócímekkeresése"},
            {"TCloseForm", "programbezárása"},
            {"TAlarmForm", "riasztásablak"},
            // pages of the main window and of its settings page
            {"Pages", "általánosleírás"},
            {"MapPages", "általánosleírás"},
            {"GrafikonTab", "grafikonok"},
            {"TerkepTab", "általánosleírás"},
            {"AlarmTab", "eseményekfül"},
            {"NevjegyTab", "névjegyfül"},
            {"NevjegyPages", "topic2"},
            {"NevjegyPage1", "topic3"},
            {"SimulatorTab", "szimulator"},
            {"TelefonTab", "telefonszámok"},
            {"cxTabSheet2", "eseményfeltételekmegadása"},
            {"PLCTab", "plc"},
            {"ValuesSetTab", "változók"},
            {"ModemTab", "gsmmodem"},
            {"SetGrafikonTab", "grafikon"},
            {"TerkepSetTab", "térképbeállítások"},
            {"CaptionsTab", "szövegsémák"},
            {"ColorsTab", "színsémák"},
            {"UserTab", "felhasználók"},
            {"ReceptTab", "receptek"},
            {"ImagesTab", "képek"},
            {"EmailTab", "email"},
            {"UrlapTab", "űrlapok"},
            {"CommandListTab", "funkciok_setup"},
            {"DataMonitorTab", "adatmonitor"},
        };
        // The rows are decoded as UTF-8 because the keywords contain accented letters, so this
        // source has to stay saved in that encoding. insert() replaces an existing entry: if a
        // name stood in two rows, the later row would win.
        QHash<QString, QString> h;
        for (const auto &r : rows)
            h.insert(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]));
        return h;
    }();
    return t;
}
} // namespace

// value() returns an empty string for an unknown name and adds nothing to the hash. "TPortForm"
// gives "plcwindow", but "tportform" gives an empty string.
QString HelpKeyword(const QString &name) { return Table().value(name); }

} // namespace tv
