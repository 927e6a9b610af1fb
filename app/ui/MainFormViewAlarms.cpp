/*
 * Creates the two line panes hidden, as children of the main window, and refills each one from the
 * core's Alarms object when the core signals a change.
 */
#include "app/alarms/AlarmEngine.h"
#include "app/core/MainForm.h"
#include "app/ui/AlarmLinesView.h"
#include "app/ui/MainFormView.h"

namespace tv {

void TMainFormView::CreateAlarmPanes()
{
    AlarmsMemo = new TAlarmLinesView(this);
    AlarmsMemo->setObjectName(QStringLiteral("AlarmsMemo"));
    AlarmsMemo->hide();
    EventsMemo = new TAlarmLinesView(this);
    EventsMemo->setObjectName(QStringLiteral("EventsMemo"));
    EventsMemo->hide();
    // The signal carries no lines, so the whole list is read again.
    connect(core_, &TMainForm::alarmLinesChanged, this, [this] { AlarmsMemo->SetLines(core_->Alarms->AlarmLines); });
    connect(core_, &TMainForm::eventLinesChanged, this, [this] { EventsMemo->SetLines(core_->Alarms->EventLines); });
}

} // namespace tv
