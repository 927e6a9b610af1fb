#pragma once
// Map block files: a selection saved with the variables its expressions name
// and the event conditions that use them, loaded into any project under new
// block names and free addresses as one designer step. Block files are
// SQLite files holding the clipboard's three tables.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace tv {

class TMainForm;
class TMemTable;
class TDesignerActions;

// A row as column name -> value (names as the table declares them).
using TBlockRow = QHash<QString, QVariant>;
QVariant BlockValue(const TBlockRow &row, const QString &column);

struct TBlockContent {
    QList<TBlockRow> Controls;   // ClipBoard
    QList<TBlockRow> Vars;       // ValuesSets; ID is the variable's ID in the saving project
    QList<TBlockRow> Exps;       // BlockExpression; Id is the condition's ID there
};

// The design database's variables by name and by ID, read once.
class TVarIndex {
public:
    void Load();   // throws EDatabaseError
    // A name as expressions write it: "Block.Name" or a bare name (the first
    // variable of that name). -1 when none.
    int Find(const QString &name) const;
    const TBlockRow *Row(int id) const;
    bool NameUsed(const QString &block, const QString &name) const;
    const QList<TBlockRow> &Rows() const { return rows_; }
private:
    QList<TBlockRow> rows_;
    QHash<int, int> byId_;
    QHash<QString, int> byFull_, byBare_;
};

// What a block save takes: the Controls rows (the selection with its
// contents, last selected first), the variables they name by text or ID and
// the conditions naming those variables.
class TBlockCollector {
public:
    TBlockCollector(TMainForm &core, const TVarIndex &vars) : core_(core), vars_(vars) {}
    // CollectBlockVariables: every name of a text through AddBlockVariable.
    void CollectBlockVariables(const QString &text);
    void AddBlockVariable(const QString &name);
    void AddVariableID(int id);
    void AddControl(const TBlockRow &row);
    // The conditions of EventExp that name a collected variable.
    void AddConditions(const QList<TBlockRow> &eventExp);
    TBlockContent Content;
private:
    TMainForm &core_;
    const TVarIndex &vars_;
    QSet<int> ids_;
};

// Writes `content` to `file` (a new file beside it, renamed over the target
// when complete). False with the reason.
bool WriteBlockFile(const QString &file, const TBlockContent &content, QString *error);
// Reads a block file (from a copy) and checks it whole; false with the reason.
bool ReadBlockFile(const QString &file, TBlockContent &content, QString *reason);

// The address spaces a start field moves.
enum class TStartField { WordNo, MNo, INo, IWNo };

// The block paste dialog's logic (TBlockPaste): the file's variables with the
// PLC, block names and addresses they get, the event rows, the checks before
// OK and the load itself.
class TBlockPaste {
public:
    TBlockPaste(TMainForm &core, TDesignerActions &actions, const QString &file, TBlockContent content);
    ~TBlockPaste();
    // FormCreate; false when the design database cannot be read (reported).
    bool Init();

    const QString File;
    const TBlockContent FileContent;   // as read; OVarT is FileContent.Vars
    QList<TBlockRow> Vars;             // the variables as they will be stored (the grid)
    struct TBlockName { QString Block, NewBlock; };
    QList<TBlockName> Blocks;          // BlockT
    int PlcID = 0;
    int Start[4] = {0, 0, 0, 0};       // WordNo, MNo, INo, IWNo
    int AddrMin = 1;
    bool WithEventExpression = true;
    // EventExpT: the conditions to load with their texts in the new names;
    // "Use" unticks a row, "Failed" marks one whose expressions do not check.
    TMemTable *EventExpT = nullptr;

    // Change handlers (do nothing before Init).
    void SetPlc(int plcID);
    void SetStart(TStartField field, int value);
    // The refusal text, or empty when accepted.
    QString SetNewBlock(int row, const QString &name);
    // A grid edit of one variable column.
    void SetVarValue(int row, const QString &column, const QVariant &value);

    enum class TClash { None, Address, Name };
    TClash ClashOf(int row) const;
    // The renames this load gives: file names -> new names.
    QList<struct TBlockRename> Renames() const;
    // Marks the event rows whose expressions fail with the new names.
    void CheckEvents();
    // A condition as the check sees it: the block's variables, under the
    // names this load gives them, stand for 0.
    QString CheckText(const QString &text) const;
    // The reason OK is refused, or empty.
    QString Refusal(bool withVariables) const;
    // OK (withVariables) or "Új változók nélkül": one transaction, one undo
    // step. False with the reason shown; nothing changed then.
    bool Commit(bool withVariables, QString *error = nullptr);
    // The progress bar: its maximum and each advance.
    std::function<void(int max)> ProgressMax;
    std::function<void(int pos)> Progress;

private:
    void rebuildEvents();
    void renameBlock(int row);
    bool commitIn(bool withVariables, QList<int> &newVars, QList<int> &newExps);
    // ClashOf against the block's own names and places gathered once.
    TClash clashOf(int row, const struct TBlockOwnUse &own) const;
    TMainForm &core_;
    TDesignerActions &actions_;
    bool initOk_ = false;
    std::unique_ptr<TVarIndex> design_;
    struct TOcc;
    QHash<QString, QList<int>> occupied_;   // "plc:space:word" -> bits (-1 the whole word)
    QList<int> groups_, maps_;
};

} // namespace tv
