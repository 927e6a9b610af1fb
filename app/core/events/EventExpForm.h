#pragma once
// The event condition dialog's logic (TEventExpForm): one row in MemExpT,
// written into the target table (Dm->EventExpT or a map block's condition
// rows) only at OK, after the rights and the expressions are checked.

#include "app/core/events/EventSettings.h"
#include <QObject>
#include <QPointer>
#include <functional>

namespace tv {

class TDataSet;
class TMainForm;
class TMemTable;

class TEventExpForm : public QObject {
    Q_OBJECT
public:
    // `target`: the table the row goes into (nullptr: Dm->EventExpT).
    TEventExpForm(TMainForm *owner, TEventExpFormMode mode, TDataSet *target = nullptr);
    ~TEventExpForm() override;

    QPointer<TDataSet> ExpT;
    bool UjAdat = false;
    bool CopyAdat = false;
    TMemTable *MemExpT;
    // A text's form for the check (the block dialog stands its variables for 0).
    std::function<QString(const QString &)> PrepareCheck;

    // The check's preparation for the rows of one target table (set by the
    // owner of those rows while they live; an empty one removes it).
    static void SetTargetCheck(const TDataSet *target, std::function<QString(const QString &)> prepare);

    // FormShow: false (reported) without the right or a target row to edit.
    bool FormShow();
    // The check boxes: the scan counts follow "Riaszt?".
    void AlarmOnChanged();
    void AlarmOffChanged();
    // The reason an expression does not check, or empty (an empty text checks).
    QString CheckExpression(const QString &text) const;
    // OK: the rights again, both expressions, then the target's row posted.
    // False with the reason: the target row is cancelled, MemExpT keeps what
    // was typed and the dialog stays open.
    bool Ok(QString *reason = nullptr);
    // The builder on ExpOn or ExpOff of MemExpT.
    void EditExp(const QString &field, std::function<void(bool ok)> done = {});

private:
    TMainForm *owner_;
};

} // namespace tv
