#include "app/alarms/AlarmForm.h"

#include "common/IniFile.h"

namespace tv {

TAlarmForm *AlarmForm = nullptr;

namespace {
const QString Section = QStringLiteral("TAlarmForm");
}

TAlarmForm::TAlarmForm(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("AlarmForm"));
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
    const TIniFile &ini = IniFile();
    const int w = ini.ReadInteger(Section, QStringLiteral("Width"), 0);
    const int h = ini.ReadInteger(Section, QStringLiteral("Height"), 0);
    if (w > 0 && h > 0)
        placement_ = QRect(ini.ReadInteger(Section, QStringLiteral("Left"), 0),
                           ini.ReadInteger(Section, QStringLiteral("Top"), 0), w, h);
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
    if (!r.isValid() || r == placement_)
        return;
    placement_ = r;
    TIniFile &ini = IniFile();
    ini.WriteInteger(Section, QStringLiteral("Left"), r.left());
    ini.WriteInteger(Section, QStringLiteral("Top"), r.top());
    ini.WriteInteger(Section, QStringLiteral("Width"), r.width());
    ini.WriteInteger(Section, QStringLiteral("Height"), r.height());
}

} // namespace tv
