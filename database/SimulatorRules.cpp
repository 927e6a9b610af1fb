/*
 * Hooks event handlers onto the simulator table so that posts and deletes are repeated in a second
 * in-memory table. The handlers share one state object holding both tables and an index from ID to
 * row in the copy. Opening the source rebuilds the index, a post uses and extends it, and a delete
 * rebuilds it because rows shift.
 */
#include "database/SimulatorRules.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"

#include <QHash>
#include <memory>

namespace tv {

namespace {

// Rows of the copy by ID: the copy is written only through these rules, so
// the positions stay known without a search per post.
struct TMirror {
    TMemTable *sim = nullptr;
    TMemTable *copy = nullptr;
    QHash<qint64, int> rowOf;   // ID -> 1-based row of the copy
    bool inserting = false;

    void Reindex()
    {
        rowOf.clear();
        const TField *id = copy->FindField(QStringLiteral("ID"));
        if (!id)
            return;
        for (int r = 0; r < copy->RecordCount(); ++r)
            rowOf.insert(copy->FieldValue(r, id->Index()).toInt(), r + 1);
    }
    // Gives -1 when there is no ID field or it is null.
    qint64 IdOf(const TDataSet &ds) const
    {
        const TField *f = ds.FindField(QStringLiteral("ID"));
        return f && !f->IsNull() ? f->AsInteger() : -1;
    }
};

} // namespace

void AttachSimulatorRules(TMemTable *simulatorT, TMemTable *simulatorCopyT, TDataSet *plcT)
{
    if (!simulatorT || !simulatorCopyT)
        return;
    auto m = std::make_shared<TMirror>();
    m->sim = simulatorT;
    m->copy = simulatorCopyT;
    simulatorT->AfterOpen = [m](TDataSet &) {
        if (!m->copy->Active())
            m->copy->Open();
        m->Reindex();
    };
    // Insert state has to be noted here, because the post has ended it by the time AfterPost runs.
    simulatorT->BeforePost = [m](TDataSet &ds) { m->inserting = ds.State() == DataSetState::Insert; };
    simulatorT->AfterPost = [m](TDataSet &ds) {
        if (!m->copy->Active())
            m->copy->Open();
        const qint64 id = m->IdOf(ds);
        // Row 0 means "not in the copy": an insert, or an ID the index does not know, leads to an
        // append.
        const int row = m->inserting ? 0 : m->rowOf.value(id, 0);
        if (row > 0 && row <= m->copy->RecordCount()) {
            m->copy->SetRecNo(row);
            m->copy->Edit();
        } else {
            m->copy->Append();
        }
        CopyRecordFields(*m->copy, ds);
        m->copy->Post();
        m->rowOf.insert(id, m->copy->RecNo());
    };
    // Runs before the delete, while the ID of the doomed row can still be read.
    simulatorT->BeforeDelete = [m](TDataSet &ds) {
        const int row = m->rowOf.value(m->IdOf(ds), 0);
        if (row <= 0 || row > m->copy->RecordCount())
            return;
        m->copy->SetRecNo(row);
        m->copy->Delete();
        m->Reindex();
    };
    if (plcT)
        simulatorT->OnFilterRecord = [plcT](TDataSet &ds) {
            // Without a current PLC no simulator row passes the filter.
            if (!plcT->Active() || plcT->IsEmpty())
                return false;
            const TField *plc = ds.FindField(QStringLiteral("PlcID"));
            return plc && plc->AsString() == plcT->FieldByName(QStringLiteral("ID"))->AsString();
        };
}

} // namespace tv
