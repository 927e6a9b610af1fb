#pragma once
// Editors bound to the fields of one dataset row (the dialogs' rows): each
// writes its field while the row is edited and Load() shows the row again
// after the logic changed it. Object names are the field names.

#include "database/dataset/Variant.h"
#include <QObject>
#include <QList>
#include <QPair>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace tv {

class TDataSet;

class TFieldEdits : public QObject {
    Q_OBJECT
public:
    TFieldEdits(TDataSet &ds, QObject *parent);
    TDataSet &Row() const { return ds_; }
    QLineEdit *Text(QWidget *parent, const char *field);
    // A number; a typed comma becomes a point.
    QLineEdit *Number(QWidget *parent, const char *field);
    QSpinBox *Int(QWidget *parent, const char *field, int min, int max);
    QCheckBox *Check(QWidget *parent, const char *field, const QString &caption);
    // A list: texts shown, values stored; editable lists store the text typed.
    QComboBox *Choice(QWidget *parent, const char *field, const QList<QPair<QString, Variant>> &items,
                      bool editable = false);
    // The rows of a code set (database/tables/CodeSets.h).
    QComboBox *CodeSet(QWidget *parent, const char *field, const QString &table);
    void Load();
    // After the user changed a field.
    std::function<void(const QString &field)> Changed;

private:
    void write(const char *field, const Variant &v);
    TDataSet &ds_;
    QList<std::function<void()>> loaders_;
    bool loading_ = false;
};

// Turns a comma typed into a line edit into a point.
void CommaAsPoint(QWidget *edit);

} // namespace tv
