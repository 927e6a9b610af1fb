#pragma once
// main() of the map widget tests: an application that can also host web panes.

#include <QApplication>
#include <gtest/gtest.h>

namespace tvtest {

inline int RunWidgetTests(int argc, char **argv)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace tvtest
