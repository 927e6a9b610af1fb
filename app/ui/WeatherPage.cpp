/*
 * Fills the weather tab with five inner pages and connects them to TMainForm and its TWeather
 * object. The two buttons call TMainForm, and results come back as TWeather signals: the wind goes
 * to the gauge, the document to the text box, and a finished download starts a refresh. The
 * refresh reads the forecast icons and the code table from the tables of Dm, and also runs
 * whenever the user switches to this tab. The feed settings bypass the database: their editors
 * read and write the ini file directly. The icon converter is handed to TMainForm here as well.
 */
#include "app/ui/WeatherPage.h"
#include "app/core/MainForm.h"
#include "app/ui/DataSetGrid.h"
#include "app/ui/MainFormView.h"
#include "common/IniFile.h"
#include "controls/BlinkGauge.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "settings/runtime/Weather.h"
#include <QBuffer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {

// Pixels for each side: 1024 is still accepted, 1025 is refused.
const int IconSideLimit = 1024;

// A weather icon as a Windows bitmap drawn on white; empty with the reason
// when it is no picture or larger than the limit.
QByteArray IconToBitmap(const QByteArray &icon, QString *error)
{
    QBuffer buffer;
    buffer.setData(icon);
    QImageReader reader(&buffer);
    // The size is asked for before decoding, so a picture with a huge stated size is refused
    // without allocating its pixels. Data that is no picture gives -1 by -1, passes this test and
    // fails in read(), which supplies the reason.
    const QSize size = reader.size();
    if (size.width() > IconSideLimit || size.height() > IconSideLimit) {
        *error = QStringLiteral("A kép túl nagy.");
        return {};
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        return {};
    }
    // RGB32 has no transparency, and a new QImage starts with undefined pixels. The white fill
    // gives transparent parts of the icon a defined colour.
    QImage bmp(image.size(), QImage::Format_RGB32);
    bmp.fill(Qt::white);
    // The temporary painter ends with this statement, so painting is finished before the image is
    // saved.
    QPainter(&bmp).drawImage(0, 0, image);
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    bmp.save(&target, "BMP");
    return out;
}

// An ini text of [Weather] edited in place.
QLineEdit *IniEdit(QWidget *parent, const char *name, const char *key, const QString &def = {})
{
    // The default only fills the editor here. It reaches the ini file once the editor is left,
    // since the handler writes the text without comparing it.
    auto *e = new QLineEdit(IniFile().ReadString(QStringLiteral("Weather"), QLatin1String(key), def), parent);
    e->setObjectName(QLatin1String(name));
    // The handler keeps the key pointer itself, so the key has to be a string literal or live as
    // long as the editor.
    QObject::connect(e, &QLineEdit::editingFinished, e, [e, key] {
        IniFile().WriteString(QStringLiteral("Weather"), QLatin1String(key), e->text().trimmed());
    });
    return e;
}

// The icon and description of the forecast code the image table's row holds.
void ShowForecast(TDataSet *img, QLabel *icon, QLabel *text)
{
    // Cleared first, so a closed or empty table leaves both labels blank instead of showing the
    // previous forecast.
    icon->clear();
    text->clear();
    if (!img || !img->Active() || img->IsEmpty())
        return;
    QImage kep;
    // Bytes that are no picture leave the image null, and the label then stays without an icon.
    kep.loadFromData(img->FieldByName(QStringLiteral("Kep"))->Value().toBytes());
    icon->setPixmap(QPixmap::fromImage(kep));
    text->setText(img->FieldByName(QStringLiteral("Leiras"))->AsString());
}

} // namespace

void InstallWeatherPage(TMainFormView *view)
{
    TMainForm *core = view->Core();
    // Set before the page is looked up, so the converter is available even if there is no weather
    // tab.
    core->WeatherIconToBitmap = IconToBitmap;
    QWidget *page = view->Page(QStringLiteral("WeatherTab"));
    if (!page)
        return;
    auto *tabs = new QTabWidget(page);
    tabs->setObjectName(QStringLiteral("WeatherPages"));
    (new QVBoxLayout(page))->addWidget(tabs);
    TWeather &w = core->Weather();

    // "Értékek": the forecast icons and the wind direction
    auto *values = new QWidget;
    // Created without a parent; addTab below takes ownership.
    auto *vl = new QHBoxLayout(values);
    auto *todayIcon = new QLabel(values), *todayText = new QLabel(values);
    auto *tomorrowIcon = new QLabel(values), *tomorrowText = new QLabel(values);
    todayIcon->setObjectName(QStringLiteral("TodayImg"));
    tomorrowIcon->setObjectName(QStringLiteral("TomorrowImg"));
    // One column for each day: caption, icon and description, with the stretch keeping them at the
    // top.
    for (auto [icon, text, caption] : {std::tuple{todayIcon, todayText, "Ma"}, std::tuple{tomorrowIcon, tomorrowText, "Holnap"}}) {
        auto *col = new QVBoxLayout;
        col->addWidget(new QLabel(QString::fromUtf8(caption), values));
        col->addWidget(icon);
        col->addWidget(text);
        col->addStretch();
        vl->addLayout(col);
    }
    auto *wind = new TBlinkGauge(values);
    wind->setObjectName(QStringLiteral("Wind"));
    // The angle span, 450 - 90 = 360, equals the value span, so the two match one to one. Change
    // them together.
    wind->SetRange(0, 360);
    wind->SetStartAngle(90);
    wind->SetEndAngle(450);
    wind->setMinimumSize(160, 160);
    vl->addWidget(wind);
    tabs->addTab(values, QStringLiteral("Értékek"));

    // "Táblázat": the page change binds WeatherGrid to WeatherQ
    auto *grid = new QTableView;
    grid->setObjectName(QStringLiteral("WeatherGrid"));
    tabs->addTab(grid, QStringLiteral("Táblázat"));

    // "Beállítások"
    auto *settings = new QWidget;
    auto *form = new QFormLayout(settings);
    // The built-in feed address is shown when the ini file has none.
    form->addRow(QStringLiteral("URL"), IniEdit(settings, "WeatherUrlEdit", "URL", TWeather::FeedUrl()));
    form->addRow(QStringLiteral("PLC register"), IniEdit(settings, "BaseAddrEdit", "BaseAddr", QStringLiteral("100")));
    form->addRow(QStringLiteral("PLC Ip cím"), IniEdit(settings, "PLCIPEdit", "PLCIP"));
    auto *read = new QPushButton(QStringLiteral("Beolvas"), settings);
    read->setObjectName(QStringLiteral("WeatherReadBtn"));
    form->addRow(read);
    tabs->addTab(settings, QStringLiteral("Beállítások"));
    QObject::connect(read, &QPushButton::clicked, core, [core] { core->WeatherReadBtnClick(); });

    // "Xml fájl"
    auto *xml = new QPlainTextEdit;
    xml->setObjectName(QStringLiteral("XmlMemo"));
    xml->setReadOnly(true);
    tabs->addTab(xml, QStringLiteral("Xml fájl"));
    // Each document replaces the previous text as a whole.
    QObject::connect(&w, &TWeather::xmlChanged, xml, &QPlainTextEdit::setPlainText);

    // "Kódtáblázat"
    auto *codes = new QWidget;
    auto *cl = new QVBoxLayout(codes);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("URL"), codes));
    row->addWidget(IniEdit(codes, "ImageUrlEdit", "ImageURL"), 1);
    auto *download = new QPushButton(QStringLiteral("Képek letöltése"), codes);
    download->setObjectName(QStringLiteral("IdoKepDownBtn"));
    row->addWidget(download);
    cl->addLayout(row);
    auto *codeGrid = new QTableView(codes);
    codeGrid->setObjectName(QStringLiteral("WeatherCodeGrid"));
    cl->addWidget(codeGrid, 1);
    tabs->addTab(codes, QStringLiteral("Kódtáblázat"));
    QObject::connect(download, &QPushButton::clicked, core, [core] { core->IdoKepDownBtnClick(); });

    // The widget pointers are captured by value because this function's locals are gone when the
    // lambda runs. Dm is looked up on every run, and a missing one skips the refresh.
    auto refresh = [=] {
        if (!Dm)
            return;
        ShowForecast(Dm->TodayImgT, todayIcon, todayText);
        ShowForecast(Dm->TomorrowImgT, tomorrowIcon, tomorrowText);
        // The grid is bound once, on the first refresh that finds the table open; the model test
        // keeps later refreshes from binding it again.
        if (Dm->WeatherCodeT && Dm->WeatherCodeT->Active() && !codeGrid->model())
            ShowDataSet(codeGrid, Dm->WeatherCodeT);
    };
    QObject::connect(&w, &TWeather::windChanged, wind, [wind](double d) { wind->SetPosition(d); });
    // With the page as context object, these connections end with the page, so the refresh cannot
    // touch deleted labels.
    QObject::connect(&w, &TWeather::downloadFinished, page, refresh);
    QObject::connect(&w, &TWeather::codesFinished, page, refresh);
    QObject::connect(view->Pages, &QTabWidget::currentChanged, page, [view, page, refresh] {
        // currentChanged comes for every tab of the main window, hence the test for this page.
        if (view->Pages->currentWidget() == page)
            refresh();
    });
}

} // namespace tv
