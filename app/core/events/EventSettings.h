#pragma once
// The event settings page (cxTabSheet2 of the settings): event groups,
// event conditions and the acknowledge condition. The group and condition
// commands need an administrator (Admin100), checked here whatever the view
// shows.

#include <QObject>
#include <functional>

namespace tv {

class TDataSet;
class TMainForm;

enum class TEventExpFormMode { New, Edit, Copy };

class TEventSettings : public QObject {
    Q_OBJECT
public:
    explicit TEventSettings(TMainForm *owner);

    // Event groups through the record editor.
    bool NewEventBtnClick();
    bool ModEventBtnClick();
    // Asks first when the saved events name the group; its Events rows stay.
    bool DelEventBtnClick();
    // Event conditions: the condition dialog (TEventExpForm) opens on
    // Dm->EventExpT without waiting (true when it opened; eventExpClosed
    // follows); "Töröl" goes through the record editor.
    bool NewEventExpBtnClick();
    bool ModEventExpBtnClick();
    bool CopyEventExpBtnClick();
    bool DelEventExpBtnClick();
    // Double click or the button of NyugtazasFeltetel: the expression
    // builder on Settings.AcknoledgeEvent.
    void NyugtazasFeltetelDblClick();
    void NyugtazasFeltetelPropertiesButtonClick() { NyugtazasFeltetelDblClick(); }

    // Number of saved events of a group; 0 when the saved-data database is
    // not connected.
    static qint64 GroupEventCount(qint64 groupId);

    // The condition dialog on a target table (Dm->EventExpT or a map block's
    // rows), installed by its window: shown without waiting, `done(true)`
    // after a stored OK, `done(false)` otherwise; false when it cannot open.
    std::function<bool(TEventExpFormMode mode, TDataSet *target, std::function<void(bool ok)> done)> EventExpForm;
    // The dialog with the rights checked first; false when it did not open.
    bool OpenEventExpForm(TEventExpFormMode mode, TDataSet *target, std::function<void(bool ok)> done = {});

signals:
    void eventExpClosed(bool ok);

public:
    // The expression builder on one field of a dataset's current row (the
    // program's builder; tests may put their own here).
    std::function<void(TDataSet *dataSet, const QString &field)> EditExpression;

private:
    bool Allowed() const;
    bool ConditionDialog(TEventExpFormMode mode);
    TMainForm *owner_;
};

} // namespace tv
