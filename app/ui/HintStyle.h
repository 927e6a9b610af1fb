#pragma once
// The application style with the main window's tool-tip timing: the delay
// before a tip shows (HintPause) and the time after one within which the
// next shows at once (HintHidePause) are read from TMainForm each time, so
// every later change of the timing applies without reinstalling the style.

#include <QPointer>
#include <QProxyStyle>

namespace tv {

class TMainForm;

class THintStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit THintStyle(TMainForm *core, const QString &baseKey);
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // Makes the application style a THintStyle reading core's timing.
    static void Install(TMainForm *core);

private:
    QPointer<TMainForm> core_;
};

} // namespace tv
