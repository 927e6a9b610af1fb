/*
 * Builds the start-up box: title, version, date and status text on the left, a vertical progress
 * bar on the right. The owner fills in Version and DateLabel itself, then reports each step
 * through SetInf, which repaints before returning.
 */
#include "app/ui/LogoBox.h"
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tv {

TLogoBox::TLogoBox(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LogoBox"));
    auto *lay = new QHBoxLayout(this);
    auto *col = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Tarvolin SCADA"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    title->setFont(f);
    Version = new QLabel(this);
    DateLabel = new QLabel(this);
    Info = new QLabel(this);
    Info->setObjectName(QStringLiteral("Info"));
    col->addWidget(title);
    col->addWidget(Version);
    col->addWidget(DateLabel);
    col->addStretch();
    col->addWidget(Info);
    PBar = new QProgressBar(this);
    PBar->setOrientation(Qt::Vertical);
    PBar->setRange(0, 100);
    PBar->setValue(0);
    PBar->setTextVisible(false);
    lay->addLayout(col, 1);
    lay->addWidget(PBar);
    resize(420, 220);
}

void TLogoBox::SetInf(const QString &infoCaption, int pos)
{
    Info->setText(infoCaption);
    // pos is a step, not a position. The cap matters because a progress bar ignores values outside
    // its range: 90 + 20 would leave it at 90 instead of filling it.
    PBar->setValue(qMin(100, PBar->value() + pos));
    // The GUI thread is busy for the whole start-up: paint now.
    repaint();
}

QString TLogoBox::InfoText() const { return Info->text(); }
int TLogoBox::Progress() const { return PBar->value(); }

} // namespace tv
