#pragma once
// The modem log of the Gsm settings page: a bounded list of lines with a
// change signal (the view shows it).

#include <QObject>
#include <QStringList>

namespace tv {

class TGsmMemo : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxLines = 1000;
    using QObject::QObject;
    void Add(const QString &line);
    void Clear();
    // The running step counter of a wait: replaces a last line of digits.
    void Counter(int step);
    const QStringList &Lines() const { return lines_; }
    QString Text() const { return lines_.join(QLatin1Char('\n')); }
signals:
    void changed();
private:
    QStringList lines_;
};

} // namespace tv
