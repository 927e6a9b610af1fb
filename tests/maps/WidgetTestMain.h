#pragma once
// main() of the map widget tests: an application that can also host web panes.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tvtest {

// screens > 1: offscreen screens side by side (1024×768, 800×600, 640×480)
// for the monitor windows.
inline int RunWidgetTests(int argc, char **argv, int screens = 1)
{
    QTemporaryDir dir;
    if (screens > 1) {
        const QString config = dir.filePath("screens.json");
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(R"({"screens": [
        {"name": "A", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "B", "x": 1024, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})");
        if (screens > 2)
            f.write(R"(,
        {"name": "C", "x": 1824, "y": 0, "width": 640, "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})");
        f.write("]}");
        f.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace tvtest
