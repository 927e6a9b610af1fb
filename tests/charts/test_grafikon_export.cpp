// The chart page's CSV export (bytes, the dialog's questions, failures) read
// back by python's csv module, and the min/max table's edge cases.
#include "ChartFixture.h"
#include "charts/runtime/GrafikonExport.h"
#include "common/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace tv;
using namespace tvtest;

namespace {

TGrafikonLine L(const QString &title, const TChartPoints &pts, bool active = true)
{
    TGrafikonLine l;
    l.Title = title;
    l.Points = pts;
    l.Active = active;
    return l;
}

} // namespace

TEST(GrafikonCsv, ChangesOnlyForwardFillAndQuoting)
{
    const TDateTime t0 = At(10, 10);
    const double m = 1.0 / 1440;
    // "Árnyék" holds 5 from 10:00 for three rows then changes; "B;C" starts later.
    const QList<TGrafikonLine> lines{
        L("Árnyék", {{t0, 5}, {t0 + m, 5}, {t0 + 2 * m, 5}, {t0 + 3 * m, 6.25}}),
        L("B;C \"x\"", {{t0 + 2 * m, -1}, {t0 + 3 * m, -1}}),
        L("Ki", {{t0, 1}}, false),   // switched off: not exported
        L("", {{t0, 1}}),            // no legend title: not exported
    };
    const QByteArray want = QByteArray("Idopont;\xC1rny\xE9k;\"B;C \"\"x\"\"\";\r\n") +
                            "10-03-2026 10:00:00;5.000;;\r\n"
                            "10-03-2026 10:02:00;5.000;-1.000;\r\n"
                            "10-03-2026 10:03:00;6.250;-1.000;\r\n";
    EXPECT_EQ(GrafikonCsv(lines), want);
    EXPECT_EQ(GrafikonCsv({}), QByteArray("Idopont;\r\n"));
}

TEST_F(ChartFixture, ExportThroughTheDialog)
{
    Variable(1, "Hőfok");
    Log(1, At(10, 8), 1.5);
    Log(1, At(10, 8, 1), 1.5);
    Log(1, At(10, 9), 2.0);
    const int g = Chart("Exp", At(10, 8), At(10, 9, 30));
    Line(g, 1);
    page.StartGrafikonBtnClick();

    const QString file = p.pf.path("ki.CSV");
    p.pf.prompt.saveFileName = file;
    page.GrafikonExportBtnClick();
    EXPECT_EQ(IniFile().ReadString("CsvExport", "FileName"), file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));   // ".CSV" in capitals is written
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_TRUE(bytes.startsWith("Idopont;B.H\xF5""fok;\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 3);   // header, 08:00, 09:00: the repeats (08:01, the closing row) left out

    // python's csv module reads it as cp1250 with ";".
    const QString py = QStandardPaths::findExecutable("python3");
    if (!py.isEmpty()) {
        QProcess proc;
        proc.start(py, {"-c", "import csv,sys\nr=list(csv.reader(open(sys.argv[1],encoding='cp1250',newline=''),"
                              "delimiter=';'))\nprint(len(r), r[0][1], r[1][1])",
                        file});
        ASSERT_TRUE(proc.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(proc.readAllStandardOutput()).trimmed(), "3 B.Hőfok 1.500");
    }

    // Overwrite refused: the file stays.
    p.pf.prompt.answerYes = false;
    QFile::remove(file);
    QFile(file).open(QIODevice::WriteOnly);
    page.GrafikonExportBtnClick();
    EXPECT_EQ(p.pf.prompt.questions.last(), "A fájl már létezik. Felülírható?\r" + file);
    EXPECT_EQ(QFileInfo(file).size(), 0);

    // Not ".csv": reported, nothing written.
    p.pf.prompt.saveFileName = p.pf.path("ki.txt");
    page.GrafikonExportBtnClick();
    EXPECT_EQ(p.pf.errors.last(), "Csak .csv kiterjesztésű fájlba lehet exportálni.\r" + p.pf.path("ki.txt"));
    EXPECT_FALSE(QFile::exists(p.pf.path("ki.txt")));

    // A folder that cannot be written: reported.
    p.pf.prompt.saveFileName = p.pf.path("nincs/ki.csv");
    page.GrafikonExportBtnClick();
    EXPECT_EQ(p.pf.errors.last(), "A fájlt nem lehet létrehozni.\r" + p.pf.path("nincs/ki.csv"));
}

TEST_F(ChartFixture, MinMaxOfAnEmptyChart)
{
    const int g = Chart("Üres", At(10, 8), At(10, 9));
    (void)g;
    page.StartGrafikonBtnClick();
    EXPECT_TRUE(p.dm->GMinMaxT->Active());
    EXPECT_EQ(p.dm->GMinMaxT->RecordCount(), 0);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
