#pragma once
// The window of the generic record editor (TTorzsEdit): one label and one
// editor per field as TTorzsEdit laid them out, "Rendben" and "Mégse".

#include "database/TorzsEdit.h"
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace tv {

class TTorzsEditDialog : public QDialog {
    Q_OBJECT
public:
    TTorzsEditDialog(TTorzsEdit &logic, QWidget *parent = nullptr);

    // FormShow: the row appended or put into edit, the editors filled.
    void Start();
    // The editor of a field (objectName: the field name made an identifier).
    QWidget *EditorOf(const QString &fieldName) const;

    QPushButton *OkBtn;
    QPushButton *EscBtn;
    QPushButton *HelpBtn;
    QLabel *DBStatusLabel1;
    QScrollArea *Panel;

    void accept() override;
    void reject() override;

private:
    QWidget *MakeEditor(const TTorzsEditor &e, QWidget *parent);
    void LoadValues();
    TTorzsEdit &logic_;
    QList<std::pair<const TTorzsEditor *, QWidget *>> editors_;
    QList<std::function<void()>> loaders_;
    bool loading_ = false;
};

// Shows the record editor modally over the application's active window.
class TWidgetRecordEditor : public TRecordEditorHook {
public:
    bool ShowRecordEditor(TTorzsEdit &editor) override;
};

} // namespace tv
