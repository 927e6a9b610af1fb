/*
 * Holds the alarm window's state apart from any widget and tells the view of changes by signals.
 * Visibility and stay-on-top are signalled only on a change, except that FormCreate announces the
 * initial stay-on-top value in any case.
 */
#include "app/alarms/AlarmForm.h"

#include "common/FormPlacement.h"

namespace tv {

TAlarmForm *AlarmForm = nullptr;

namespace {
const QString Section = QStringLiteral("TAlarmForm");
}

TAlarmForm::TAlarmForm(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("AlarmForm"));
    // The first instance becomes the global one; the destructor clears the pointer only if it
    // still refers to itself.
    if (!AlarmForm)
        AlarmForm = this;
}

TAlarmForm::~TAlarmForm()
{
    if (AlarmForm == this)
        AlarmForm = nullptr;
}

void TAlarmForm::FormCreate(bool alarmWindowStayOnTop)
{
    if (const QRect r = ReadFormPlacement(Section); r.isValid())
        placement_ = r;
    stayOnTop_ = alarmWindowStayOnTop;
    emit stayOnTopChanged(stayOnTop_);
}

void TAlarmForm::SetLines(const QList<TAlarmLine> &lines, bool repaint)
{
    lines_ = lines;
    emit linesChanged(repaint);
}

void TAlarmForm::ShowNoActivate(bool stayOnTop)
{
    if (!showing_) {
        showing_ = true;
        emit visibilityChanged(true);
    }
    SetStayOnTop(stayOnTop);
}

void TAlarmForm::SetStayOnTop(bool on)
{
    if (on == stayOnTop_)
        return;
    stayOnTop_ = on;
    emit stayOnTopChanged(on);
}

void TAlarmForm::Hide()
{
    if (!showing_)
        return;
    showing_ = false;
    emit visibilityChanged(false);
}

void TAlarmForm::SavePlacement(const QRect &r)
{
    // Invalid or unchanged rectangles are dropped, which spares needless writes to the ini file.
    if (!r.isValid() || r == placement_)
        return;
    placement_ = r;
    WriteFormPlacement(Section, r);
}

} // namespace tv
