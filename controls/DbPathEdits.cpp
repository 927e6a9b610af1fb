/*
 * Ties a line edit and its browse button to one dataset field. Dataset signals run DataChange,
 * which puts the field's text into the edit through ShowValue; typing or browsing runs Change,
 * which the subclasses send to WriteField. FAllowChange is the shared guard that keeps a write
 * from being echoed back into the edit. Losing the focus runs UpdateRecord as a last chance to
 * store the text.
 */
#include "controls/DbPathEdits.h"
#include "database/dataset/DataSet.h"
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>

namespace tv {

TDbPathEdit::TDbPathEdit(QWidget *owner) : QWidget(owner), edit_(new QLineEdit(this)), button_(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    button_->setText(QStringLiteral("…"));
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    // textEdited fires for typing but not for setText, so values shown from the field do not come
    // back as changes. For the same reason the browse handler below calls Change itself.
    connect(edit_, &QLineEdit::textEdited, this, [this] { Change(); });
    connect(button_, &QToolButton::clicked, this, [this] {
        const QString chosen = Browse ? Browse(edit_->text()) : RunBrowse(edit_->text());
        if (chosen.isEmpty())
            return;
        edit_->setText(chosen);
        Change();
    });
}

TDbPathEdit::~TDbPathEdit()
{
    for (const auto &c : links_)
        disconnect(c);
}

void TDbPathEdit::SetDataField(const QString &name)
{
    dataField_ = name;
    Rebind();
}

void TDbPathEdit::SetDataSource(TDataSet *ds)
{
    dataSource_ = ds;
    Rebind();
}

// Drops the old connections before making new ones; otherwise each setter call would add another
// set, and a former dataset would go on refreshing the edit.
void TDbPathEdit::Rebind()
{
    for (const auto &c : links_)
        disconnect(c);
    links_.clear();
    if (!dataSource_)
        return;
    links_ << connect(dataSource_, &TDataSet::rowChanged, this, [this](int) { DataChange(); })
           << connect(dataSource_, &TDataSet::currentChanged, this, [this](int) { DataChange(); })
           << connect(dataSource_, &TDataSet::stateChanged, this, [this] { DataChange(); })
           << connect(dataSource_, &TDataSet::layoutChanged, this, [this] { DataChange(); });
    DataChange();
}

TField *TDbPathEdit::BoundField() const
{
    // The QPointer turns null when the dataset is destroyed, so this check also covers a dataset
    // that went away first.
    if (!dataSource_ || dataField_.isEmpty() || !dataSource_->Active())
        return nullptr;
    return dataSource_->FindField(dataField_);
}

void TDbPathEdit::DataChange()
{
    if (!FAllowChange)
        return;
    TField *f = BoundField();
    ShowValue(f ? f->AsString() : QString());
}

void TDbPathEdit::UpdateRecord()
{
    TField *f = BoundField();
    // Equal text returns early, so merely tabbing through the edit does not put the row into edit
    // mode.
    if (!f || f->AsString() == edit_->text())
        return;
    try {
        // The guard must be down before Edit(): a state change runs DataChange, which would
        // replace the typed text with the old field value before it is stored. Both the normal and
        // the failure path raise it again.
        FAllowChange = false;
        if (dataSource_->State() == DataSetState::Browse)
            dataSource_->Edit();
        f->SetAsString(edit_->text());
        FAllowChange = true;
    } catch (const std::exception &) {
        FAllowChange = true;
        edit_->setFocus();
    }
}

void TDbPathEdit::WriteField(bool onlyWhenDifferent)
{
    // Unlike UpdateRecord, a failed write here leaves the focus alone, and the typed text stays in
    // the edit.
    FAllowChange = false;
    TField *f = BoundField();
    if (f && (!onlyWhenDifferent || f->AsString() != edit_->text())) {
        try {
            if (DataSource()->State() == DataSetState::Browse)
                DataSource()->Edit();
            f->SetAsString(edit_->text());
        } catch (const std::exception &) {
        }
    }
    FAllowChange = true;
}

bool TDbPathEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::FocusOut)
        UpdateRecord();
    return QWidget::eventFilter(watched, event);
}

TDbDirectoryEdit::TDbDirectoryEdit(QWidget *owner) : TDbPathEdit(owner) {}

void TDbDirectoryEdit::ShowValue(const QString &value)
{
    edit_->setText(value);
    // The last value shown becomes the folder to browse from when the edit is empty.
    InitialDir = value;
}

void TDbDirectoryEdit::Change() { WriteField(false); }

QString TDbDirectoryEdit::RunBrowse(const QString &start)
{
    return QFileDialog::getExistingDirectory(this, QString(), start.isEmpty() ? InitialDir : start);
}

TDbFilenameEdit::TDbFilenameEdit(QWidget *owner) : TDbPathEdit(owner) {}

void TDbFilenameEdit::ShowValue(const QString &value) { edit_->setText(value); }

// Only a name that differs from the field's puts the row into edit mode.
void TDbFilenameEdit::Change() { WriteField(true); }

QString TDbFilenameEdit::RunBrowse(const QString &start)
{
    // "Text|*.ext|..." of the original filters becomes Qt's "Text (*.ext);;...".
    QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes name and pattern in pairs: "A|*.a;*.b|B|*.c" gives "A (*.a *.b);;B (*.c)". A last part
    // without a partner is dropped, and a filter with no bar yields no pairs, so it is passed on
    // as it stands.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1].replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    const QString qtFilter = filters.isEmpty() ? Filter : filters.join(QStringLiteral(";;"));
    return QFileDialog::getOpenFileName(this, QString(), start, qtFilter);
}

} // namespace tv
