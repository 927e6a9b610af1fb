#pragma once
// Small editors bound to one field of the Settings row: they show the value
// when the page is shown and post the row when the user changes it.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QSlider>
#include "app/notify/NotifySettings.h"
#include <functional>

namespace tv {

class TDataSet;

// Writes one field of the Settings row and posts it.
void PostSetting(const QString &field, const QVariant &value);

class TSettingsBinding : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QLineEdit *Text(QWidget *parent, const QString &field, bool masked = false);
    QCheckBox *Check(QWidget *parent, const QString &field, const QString &caption);
    QComboBox *Combo(QWidget *parent, const QString &field, const QStringList &choices);
    QSlider *Slider(QWidget *parent, const QString &field, int min, int max, int step);
    QSpinBox *Spin(QWidget *parent, const QString &field, int min, int max);
    // Reads every bound field again.
    void Refresh();
    // Called after a field was posted.
    std::function<void(const QString &field)> Changed;

private:
    template <class W, class Signal>
    W *Integer(W *w, const QString &field, Signal changed);
    std::vector<std::function<void()>> loaders_;
    bool loading_ = false;
};

} // namespace tv
