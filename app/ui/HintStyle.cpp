/*
 * Wraps the application's style to answer the two tool-tip delay queries from the core; other
 * hints go to the base style, as these two do once the core is destroyed.
 */
#include "app/ui/HintStyle.h"
#include "app/core/MainForm.h"
#include <QApplication>

namespace tv {

THintStyle::THintStyle(TMainForm *core, const QString &baseKey) : QProxyStyle(baseKey), core_(core) {}

int THintStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    if (core_) {
        if (hint == SH_ToolTip_WakeUpDelay)
            return core_->HintPause;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return core_->HintHidePause;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void THintStyle::Install(TMainForm *core)
{
    // A repeated call only switches the core, so styles are not stacked on one another.
    if (auto *installed = qobject_cast<THintStyle *>(QApplication::style())) {
        installed->core_ = core;
        return;
    }
    // The platform's style stays underneath; only the timing is ours.
    QApplication::setStyle(new THintStyle(core, QApplication::style()->name()));
}

} // namespace tv
