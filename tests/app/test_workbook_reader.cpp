// The workbook reader over workbooks real writers made: libxlsxwriter,
// openpyxl, xlwt (.xls) and a hand-built package with inline strings, rich
// text and absolute part names; and over files it must refuse with a text.
#include "app/core/export/WorkbookReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

using namespace tv;

namespace {

// Runs the script with python3 -c, where args arrive as sys.argv[1] onwards. A failure is recorded
// together with Python's error output, and the false result lets the caller's ASSERT_TRUE end the
// test before it reads a file that was never written.
bool Python(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // waitForFinished is also false when Python cannot be started, and the exit code is looked at
    // only after a finished run. A missing Python module ends up here as a nonzero exit code.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// r counts the data rows, so 0 is the row under the headers. The caller gives the width, and
// places without a value appear as empty texts.
QStringList Row(const TWorkbookSheet &s, int r, int width)
{
    QStringList out;
    for (int c = 0; c < width; ++c)
        out << s.Cell(r, c);
    return out;
}

class WorkbookReader : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each gets an empty folder that is removed
    // with it.
    QTemporaryDir dir;
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(WorkbookReader, LibxlsxwriterSheetsAsText)
{
    const QString file = Path("vars.xlsx");
    lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Változók");
    worksheet_write_string(ws, 0, 0, "Name", nullptr);
    // B1 left empty: its column is "F2"
    worksheet_write_string(ws, 0, 2, "Value", nullptr);
    worksheet_write_string(ws, 1, 0, "Ár", nullptr);
    // The sum is 0.30000000000000004 as a double; the reader is expected to give "0.3", without
    // the rounding noise.
    worksheet_write_number(ws, 1, 1, 0.1 + 0.2, nullptr);
    worksheet_write_number(ws, 1, 2, 12, nullptr);
    worksheet_write_boolean(ws, 2, 0, 1, nullptr);
    // The last argument is the result stored beside the formula. The reader returns this stored 2
    // and not the formula, while the text below that merely begins with "=" has to come back
    // unchanged.
    worksheet_write_formula_num(ws, 2, 1, "=1+1", nullptr, 2);
    worksheet_write_string(ws, 2, 2, "=not a formula", nullptr);
    // row 4 left empty, a gap
    worksheet_write_number(ws, 4, 3, -1.25e-7, nullptr);
    lxw_worksheet *second = workbook_add_worksheet(wb, "Második");
    worksheet_write_string(second, 0, 0, "A", nullptr);
    worksheet_write_boolean(second, 1, 0, 0, nullptr);
    // The file is written only here, so reading has to wait for a successful close.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const TWorkbook book = ReadWorkbook(file);
    ASSERT_TRUE(book.Ok()) << book.Error.toStdString();
    ASSERT_EQ(book.Sheets.size(), 2);
    const TWorkbookSheet &s = book.Sheets[0];
    EXPECT_EQ(s.Name, "Változók");
    // D1 was never written either. Its column exists because of the number in row 5, and a column
    // without a header is named F and its number from one, so D becomes "F4".
    EXPECT_EQ(s.Headers, (QStringList{"Name", "F2", "Value", "F4"}));
    // Sheet rows 2 to 5, with the empty row 4 counted. Keeping the gap means that data row r is
    // sheet row r + 2.
    ASSERT_EQ(s.Rows.size(), 4);
    EXPECT_EQ(Row(s, 0, 4), (QStringList{"Ár", "0.3", "12", ""}));
    EXPECT_EQ(Row(s, 1, 4), (QStringList{"True", "2", "=not a formula", ""}));
    EXPECT_EQ(Row(s, 2, 4), (QStringList{"", "", "", ""}));
    EXPECT_EQ(Row(s, 3, 4), (QStringList{"", "", "", "-1.25e-07"}));
    EXPECT_EQ(book.Sheets[1].Name, "Második");
    EXPECT_EQ(book.Sheets[1].Cell(0, 0), "False");
}

TEST_F(WorkbookReader, OpenpyxlAndXlwtWorkbooks)
{
    const QString xlsx = Path("o.xlsx"), xls = Path("w.xls");
    // The None in the header row writes no cell, and the row of four None values only moves the
    // next append one row down, leaving a gap.
    ASSERT_TRUE(Python(QStringLiteral("import openpyxl,sys\n"
                                      "wb=openpyxl.Workbook(); ws=wb.active; ws.title='Lap1'\n"
                                      "ws.append(['PlcID','Block',None,'WordNo'])\n"
                                      "ws.append(['PLC1','Tank','Szint',40])\n"
                                      "ws.append([None,None,None,None])\n"
                                      "ws.append(['PLC2','Ház',True,1234567.125])\n"
                                      "ws['E5']='=SUM(D2:D4)'\n"
                                      "wb.create_sheet('Üres')\n"
                                      "wb.save(sys.argv[1])\n"),
                       {xlsx}));
    ASSERT_TRUE(Python(QStringLiteral("import xlwt,sys\n"
                                      "wb=xlwt.Workbook(); ws=wb.add_sheet('Lap')\n"
                                      "for c,v in enumerate(['PlcID','Block','','Scale']): ws.write(0,c,v)\n"
                                      "for c,v in enumerate(['PLC1','Hőmérő',7,0.1]): ws.write(1,c,v)\n"
                                      "ws.write(3,0,'utolsó')\n"
                                      "wb.add_sheet('Másik').write(0,0,'x')\n"
                                      "wb.save(sys.argv[1])\n"),
                       {xls}));

    const TWorkbook a = ReadWorkbook(xlsx);
    ASSERT_TRUE(a.Ok()) << a.Error.toStdString();
    // A sheet without a single cell is still listed.
    ASSERT_EQ(a.Sheets.size(), 2);
    EXPECT_EQ(a.Sheets[0].Headers, (QStringList{"PlcID", "Block", "F3", "WordNo"}));   // E5 has no value
    EXPECT_EQ(Row(a.Sheets[0], 0, 4), (QStringList{"PLC1", "Tank", "Szint", "40"}));
    // Index 2, since the empty row before it keeps index 1. The number comes back with all ten
    // digits, not in exponent form.
    EXPECT_EQ(Row(a.Sheets[0], 2, 4), (QStringList{"PLC2", "Ház", "True", "1234567.125"}));
    // Column 4 lies past the four headers; asking for it gives an empty text.
    EXPECT_EQ(a.Sheets[0].Cell(3, 4), "");   // a formula openpyxl stores without a value
    EXPECT_EQ(a.Sheets[1].Name, "Üres");
    EXPECT_TRUE(a.Sheets[1].Rows.isEmpty());

    // The old binary format goes through the same call, without the caller naming the format.
    const TWorkbook b = ReadWorkbook(xls);
    ASSERT_TRUE(b.Ok()) << b.Error.toStdString();
    ASSERT_EQ(b.Sheets.size(), 2);
    EXPECT_EQ(b.Sheets[0].Name, "Lap");
    // The third header was written as an empty text and gets the column name just as a missing
    // cell does.
    EXPECT_EQ(b.Sheets[0].Headers, (QStringList{"PlcID", "Block", "F3", "Scale"}));
    EXPECT_EQ(Row(b.Sheets[0], 0, 4), (QStringList{"PLC1", "Hőmérő", "7", "0.1"}));
    // Written to row 3 counted from zero, so it is data row 2; the unwritten row 2 stays as an
    // empty data row in between.
    EXPECT_EQ(b.Sheets[0].Cell(2, 0), "utolsó");
    EXPECT_EQ(b.Sheets[1].Name, "Másik");
}

// Inline and rich strings, errors, Booleans, cells without references and
// part names given from the package root, as other writers make them.
TEST_F(WorkbookReader, HandBuiltPackage)
{
    const QString file = Path("h.xlsx");
    // The parts do not lie in the usual xl folder, so they are found only through the
    // relationships: the root one names /book/main.xml, and rId7 leads from book through
    // "../sheets/one.xml" to sheets/one.xml. The shared strings are given by an absolute name
    // instead.
    ASSERT_TRUE(Python(QStringLiteral(
                           "import zipfile,sys\n"
                           "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                           "z.writestr('_rels/.rels','<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"/book/main.xml\"/></Relationships>')\n"
                           "z.writestr('book/main.xml','<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                           "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>')\n"
                           "z.writestr('book/_rels/main.xml.rels','<Relationships>"
                           "<Relationship Id=\"rId7\" Type=\"x/worksheet\" Target=\"../sheets/one.xml\"/>"
                           "<Relationship Id=\"rId8\" Type=\"x/sharedStrings\" Target=\"/book/strings.xml\"/></Relationships>')\n"
                           "z.writestr('book/strings.xml','<sst><si><r><t>Sz</t></r><r><t xml:space=\"preserve\">int </t></r>"
                           "<rPh><t>PHON</t></rPh></si></sst>')\n"
                           "z.writestr('sheets/one.xml','<worksheet><sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c>"
                           "<c t=\"inlineStr\"><is><t>Név</t></is></c></row>"
                           "<row><c t=\"e\"><v>#DIV/0!</v></c><c t=\"b\"><v>0</v></c><c t=\"str\"><v>=x</v></c></row>"
                           "</sheetData></worksheet>')\n"),
                       {file}));
    const TWorkbook b = ReadWorkbook(file);
    ASSERT_TRUE(b.Ok()) << b.Error.toStdString();
    ASSERT_EQ(b.Sheets.size(), 1);
    // The runs "Sz" and "int " are joined with the trailing blank kept, and the phonetic text PHON
    // is left out. "F3" comes from the second row, which has a third cell.
    EXPECT_EQ(b.Sheets[0].Headers, (QStringList{"Szint ", "Név", "F3"}));
    // Neither this row nor its cells have a reference, so each takes the place after the one
    // before. The error value becomes an empty text.
    EXPECT_EQ(Row(b.Sheets[0], 0, 3), (QStringList{"", "False", "=x"}));
}

TEST_F(WorkbookReader, UnreadableFilesGiveAText)
{
    // a real workbook to cut and to limit
    const QString good = Path("good.xlsx");
    lxw_workbook *wb = workbook_new(QFile::encodeName(good).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // 200 rows make the workbook large enough to break the limit of 2000 in the last case, while
    // the other cases use the normal limit.
    for (int r = 0; r < 200; ++r)
        worksheet_write_string(ws, lxw_row_t(r), 0, "some text to make the sheet larger", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // Also the source of the truncated case: a zip keeps its directory at the end, so the first
    // half still begins like a zip but can no longer be opened.
    const QByteArray bytes = g.readAll();

    // a zip whose one entry is encrypted (libzip writes it)
    const QString enc = Path("enc.xlsx");
    {
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(enc).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        // zip_source_buffer does not copy the bytes, and they are read only in zip_close, so they
        // must live until then. The size leaves out the closing zero, and the last argument 0
        // tells libzip not to free them.
        static const char body[] = "<workbook/>";
        zip_source_t *src = zip_source_buffer(z, body, sizeof body - 1, 0);
        const zip_int64_t idx = zip_file_add(z, "xl/workbook.xml", src, 0);
        ASSERT_GE(idx, 0);
        // A libzip built without encryption cannot make this file. The skip leaves the whole test,
        // including the cases below.
        if (zip_file_set_encryption(z, zip_uint64_t(idx), ZIP_EM_AES_256, "secret") != 0)
            GTEST_SKIP() << "libzip without encryption";
        // libzip writes the archive to disk only on close, so enc can be opened only after this.
        ASSERT_EQ(zip_close(z), 0);
    }

    struct Case {
        const char *what;
        QByteArray data;
        qint64 maxPart;
        const char *expected;   // part of the error text
    };
    QFile e(enc);
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    // The two compound file cases begin with the same eight bytes. The name EncryptedPackage in
    // two-byte characters makes the difference between the password text and the damage text. Its
    // length of 32 is given because the zeros inside would otherwise end the array after the first
    // letter.
    const Case cases[] = {
        {"text", "Name,Value\n1,2\n", WorkbookMaxPartSize, "nem excel"},
        {"empty", QByteArray(), WorkbookMaxPartSize, "nem excel"},
        {"truncated", bytes.left(bytes.size() / 2), WorkbookMaxPartSize, "sérült"},
        {"encrypted entry", e.readAll(), WorkbookMaxPartSize, "jelszóval"},
        {"office password", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(500, '\0')
                                + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32),
         WorkbookMaxPartSize, "jelszóval"},
        {"broken compound file", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'x'),
         WorkbookMaxPartSize, "sérült"},
        {"part over the limit", bytes, 2000, "túl nagy"},
    };
    for (const Case &c : cases) {
        // The names have no extension, so only the content can tell the reader what kind of file
        // it has.
        const QString file = Path(c.what);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        // Closing flushes the written bytes; the reader opens the file by name right after.
        f.close();
        // Each case goes through both ways in, by file name and by bytes in memory, and both must
        // refuse it with the same kind of text.
        for (const TWorkbook &b : {ReadWorkbook(file, c.maxPart), ReadWorkbookData(c.data, c.maxPart)}) {
            EXPECT_FALSE(b.Ok()) << c.what;
            // A failed read gives no partial result, even if the damage or the limit is met
            // midway.
            EXPECT_TRUE(b.Sheets.isEmpty()) << c.what;
            EXPECT_TRUE(b.Error.contains(QString::fromUtf8(c.expected))) << c.what << ": " << b.Error.toStdString();
        }
    }
    EXPECT_FALSE(ReadWorkbook(Path("missing.xlsx")).Ok());
}

} // namespace
