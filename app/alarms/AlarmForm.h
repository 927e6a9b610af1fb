#pragma once
// The alarm window without its widgets: shown or hidden (never closed), its
// lines, stay-on-top and its placement in the program's ini file (section
// "TAlarmForm"). The view (TAlarmFormView) shows it without activation.

#include "common/HelpKeywords.h"
#include "app/alarms/AlarmLines.h"
#include <QObject>
#include <QRect>

namespace tv {

class TAlarmForm : public QObject {
    Q_OBJECT
public:
    explicit TAlarmForm(QObject *parent = nullptr);
    ~TAlarmForm() override;

    static QString Caption() { return QStringLiteral("Riasztás"); }
    static QString HelpKeyword() { return tv::HelpKeyword(QStringLiteral("TAlarmForm")); }
    static constexpr int ClientWidth = 423;
    static constexpr int ClientHeight = 285;
    static constexpr int AlphaBlendValue = 210;

    bool Showing() const { return showing_; }
    const QList<TAlarmLine> &Lines() const { return lines_; }
    bool StayOnTop() const { return stayOnTop_; }

    // FormCreate: the stay-on-top setting and the stored placement.
    void FormCreate(bool alarmWindowStayOnTop);
    void SetLines(const QList<TAlarmLine> &lines, bool repaint);
    // Shown without activation; topmost when the setting asks.
    void ShowNoActivate(bool stayOnTop);
    // The setting changed: a stay-on-top or a normal window, unless it already is.
    void SetStayOnTop(bool on);
    // CloseBtnClick, Bezr1Click: the window only hides.
    void Hide();
    void CloseBtnClick() { Hide(); }
    void Bezr1Click() { Hide(); }

    // Placement in the ini file (the view saves it when moved or hidden).
    QRect Placement() const { return placement_; }
    void SavePlacement(const QRect &r);

signals:
    void visibilityChanged(bool shown);
    void linesChanged(bool repaint);
    void stayOnTopChanged(bool on);

private:
    bool showing_ = false;
    bool stayOnTop_ = false;
    QList<TAlarmLine> lines_;
    QRect placement_;
};

extern TAlarmForm *AlarmForm;

} // namespace tv
