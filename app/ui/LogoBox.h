#pragma once
// The splash box shown during start-up.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tv {

class TLogoBox : public QWidget {
    Q_OBJECT
public:
    explicit TLogoBox(QWidget *parent = nullptr);
    // Shows the text, advances the progress bar by pos and paints at once.
    void SetInf(const QString &infoCaption, int pos);
    QString InfoText() const;
    int Progress() const;

    QLabel *Version;
    QLabel *DateLabel;
    QLabel *Info;
    QProgressBar *PBar;
};

} // namespace tv
