#pragma once
// A read-only pane that shows alarm or event lines in their colours and wraps
// them in its own width (Memo1 of the alarm window, AlarmsMemo, EventsMemo).

#include "app/alarms/AlarmLines.h"
#include <QTextEdit>

namespace tv {

class TAlarmLinesView : public QTextEdit {
    Q_OBJECT
public:
    explicit TAlarmLinesView(QWidget *parent = nullptr);
    void SetLines(const QList<TAlarmLine> &lines);
    const QList<TAlarmLine> &Lines() const { return lines_; }

private:
    QList<TAlarmLine> lines_;
};

QColor AlarmColor(TColor c);

} // namespace tv
