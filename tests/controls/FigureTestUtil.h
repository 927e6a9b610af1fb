/*
 * Puts figures on a page of a known solid colour, renders the part of the page a figure covers,
 * and compares single pixels per channel.
 */
#pragma once
// A page of a known colour the figures sit on, and pixel comparison.

#include "controls/Abra.h"
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>

namespace figtest {

struct Page {
    QWidget page;
    explicit Page(QRgb colour = qRgb(0x20, 0x80, 0x20))
    {
        // The mask leaves the three colour channels. MapBackColor is a global, so the latest Page
        // decides it for every figure.
        tv::MapBackColor = tv::RgbaToColor(colour | 0xFF000000u) & 0xFFFFFF;
        page.resize(400, 400);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(colour));
        page.setPalette(pal);
        page.setAutoFillBackground(true);
    }
    QImage grab(QWidget *w) { return page.grab(w->geometry()).toImage(); }
};

// The tolerance counts per channel and alpha is ignored; tol 0 demands an exact colour.
inline ::testing::AssertionResult pixelNear(const QImage &img, int x, int y, QRgb want, int tol = 3)
{
    const QRgb got = img.pixel(x, y);
    if (std::abs(qRed(got) - qRed(want)) <= tol && std::abs(qGreen(got) - qGreen(want)) <= tol &&
        std::abs(qBlue(got) - qBlue(want)) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << (got & 0xFFFFFF)
                                         << ", wanted " << (want & 0xFFFFFF);
}

} // namespace figtest
