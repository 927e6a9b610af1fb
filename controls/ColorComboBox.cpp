/*
 * Offers Qt's named colours with the TColor as item data, and "Egyéb..." as the last item, without
 * data. Unlisted colours are inserted before it, so customIndex_ moves with each one. last_
 * remembers the colour to return to when that item is picked.
 */
#include "controls/ColorComboBox.h"
#include "controls/Abra.h"
#include <QColorDialog>
#include <QPixmap>
#include <QSignalBlocker>

namespace tv {

namespace {
QIcon Swatch(TColor c)
{
    QPixmap pm(16, 12);
    pm.fill(ToQColor(c));
    return QIcon(pm);
}

// Red goes to the low byte: (255, 128, 0) becomes 0x0080FF. Alpha is dropped.
TColor ColorOf(const QColor &q) { return TColor(q.red() | (q.green() << 8) | (q.blue() << 16)); }
} // namespace

TColorComboBox::TColorComboBox(QWidget *parent) : QComboBox(parent)
{
    setMaxVisibleItems(25);
    for (const QString &name : QColor::colorNames()) {
        const TColor c = ColorOf(QColor(name));
        addItem(Swatch(c), name, qint64(c));
    }
    addItem(QStringLiteral("Egyéb..."));
    customIndex_ = count() - 1;
    setCurrentIndex(-1);
    // activated comes from the user's choice only, not from setCurrentIndex.
    connect(this, &QComboBox::activated, this, &TColorComboBox::picked);
}

TColor TColorComboBox::Value() const
{
    const QVariant d = currentData();
    return d.isValid() ? TColor(d.toLongLong()) : clNone;
}

int TColorComboBox::itemOf(TColor c)
{
    const int i = findData(qint64(c));
    if (i >= 0)
        return i;
    // Not listed: an item of its own before "Egyéb...", named by its code.
    const QString name = QStringLiteral("$") + QString::number(quint32(c), 16).toUpper().rightJustified(8, '0');
    insertItem(customIndex_, Swatch(c), name, qint64(c));
    // Returns the new item's index, then moves on to where "Egyéb..." now stands.
    return customIndex_++;
}

void TColorComboBox::SetValue(TColor c)
{
    const QSignalBlocker block(this);
    last_ = itemOf(c);
    setCurrentIndex(last_);
}

void TColorComboBox::ChooseCustom(TColor c)
{
    SetValue(c);
    emit valueChanged(c);
}

void TColorComboBox::picked(int index)
{
    if (index != customIndex_) {
        last_ = index;
        emit valueChanged(Value());
        return;
    }
    // Back to the shown colour until the dialog gives another.
    setCurrentIndex(last_);
    auto *d = new QColorDialog(last_ >= 0 ? ToQColor(Value()) : QColor(Qt::white), this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setOption(QColorDialog::DontUseNativeDialog);
    connect(d, &QColorDialog::colorSelected, this, [this](const QColor &q) { ChooseCustom(ColorOf(q)); });
    // open() returns at once, so the dialog lives on the heap and deletes itself on closing.
    d->open();
}

} // namespace tv
