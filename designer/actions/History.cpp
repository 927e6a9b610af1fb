// Snapshots of the design tables and the steps between them.
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"

namespace tv {

TDesignHistory::TDesignHistory(TMainForm *core) : core_(core) {}
TDesignHistory::~TDesignHistory() = default;

bool TDesignHistory::Open(QString *error)
{
    (void)error;
    return false;
}

bool TDesignHistory::IsOpen() const { return attached_; }
bool TDesignHistory::MakeUndo(const QString &Operation) { (void)Operation; return false; }
bool TDesignHistory::MakeUndoValues(const QString &Operation) { (void)Operation; return false; }
bool TDesignHistory::Undo(TDesignTouched *touched) { (void)touched; return false; }
bool TDesignHistory::Redo(TDesignTouched *touched) { (void)touched; return false; }

bool TDesignHistory::Restore(TKind kind, int level, TDesignTouched *touched, QString *error)
{
    (void)kind, (void)level, (void)touched, (void)error;
    return false;
}

int TDesignHistory::ClearOld(int keep) { (void)keep; return 0; }

void TDesignerActions::MakeUndo(const QString &Operation) { history_->MakeUndo(Operation); }
void TDesignerActions::MakeUndoValues(const QString &Operation) { history_->MakeUndoValues(Operation); }
void TDesignerActions::UndoBtnClick() {}
void TDesignerActions::RedoBtnClick() {}

} // namespace tv
