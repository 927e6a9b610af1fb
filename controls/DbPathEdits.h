#pragma once
// Data-aware path edits: an edit box with a browse button bound to one field
// of a dataset. The directory edit holds a folder, the file-name edit a
// file. A change by the user is written into the row (the dataset is put
// into edit mode first); leaving the edit writes the value into the row
// being edited, never a post, so the editor's Cancel discards it.

#include "database/dataset/DataSet.h"
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace tv {

class TDbPathEdit : public QWidget {
    Q_OBJECT
public:
    explicit TDbPathEdit(QWidget *owner = nullptr);
    ~TDbPathEdit() override;

    // The field's name first, then the dataset (as the record editor sets them).
    QString DataField() const { return dataField_; }
    void SetDataField(const QString &name);
    TDataSet *DataSource() const { return dataSource_; }
    void SetDataSource(TDataSet *ds);

    QString Text() const { return edit_->text(); }
    QLineEdit *Edit() const { return edit_; }
    QToolButton *Button() const { return button_; }
    // The browse dialog: given the start, the chosen path (empty: cancelled).
    // Replaceable so that a test can browse without a modal dialog.
    std::function<QString(const QString &start)> Browse;

    bool FAllowChange = true;

protected:
    // From the field: whenever the record or the value changes.
    void DataChange();
    // From the edit: the user typed or browsed.
    virtual void Change() = 0;
    // Leaving the edit: the value goes into the row; a failure keeps the focus.
    void UpdateRecord();
    TField *BoundField() const;
    // The edit's text into the field, the row put into edit mode first; the
    // field's change does not come back into the edit meanwhile.
    void WriteField(bool onlyWhenDifferent);
    virtual void ShowValue(const QString &value) = 0;
    virtual QString RunBrowse(const QString &start) = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QLineEdit *edit_;
    QToolButton *button_;

private:
    void Rebind();
    QString dataField_;
    QPointer<TDataSet> dataSource_;
    QList<QMetaObject::Connection> links_;
};

class TDbDirectoryEdit : public TDbPathEdit {
    Q_OBJECT
public:
    explicit TDbDirectoryEdit(QWidget *owner = nullptr);
    // The folder the browser starts in.
    QString InitialDir;

protected:
    void Change() override;
    void ShowValue(const QString &value) override;
    QString RunBrowse(const QString &start) override;
};

class TDbFilenameEdit : public TDbPathEdit {
    Q_OBJECT
public:
    explicit TDbFilenameEdit(QWidget *owner = nullptr);
    // The file dialog's filter ("Hang fájlok (*.wav)|*.wav" or Qt's form).
    QString Filter;
    QString FileName() const { return edit_->text(); }

protected:
    void Change() override;
    void ShowValue(const QString &value) override;
    QString RunBrowse(const QString &start) override;
};

} // namespace tv
