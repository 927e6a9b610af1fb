/*
 * Edits the HTML source of one report template beside a tree of the fields it can use. The
 * constructor loads the file or generates a starting text, then fills the tree from the three
 * datasets in sources_. Double-clicking a field inserts its placeholder into Source. Preview and
 * Save both read the text from Source, so a preview shows edits that have not been saved.
 */
#include "charts/formsui/ReportDesigner.h"
#include "charts/formsui/ReportRender.h"
#include "common/UiHooks.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tv {

TReportDesigner::TReportDesigner(const QString &fileName, const TReportSources &sources, QWidget *parent)
    : QWidget(parent, Qt::Window), fileName_(fileName), sources_(sources)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    // Closing deletes the object, so code that keeps a pointer to it needs a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(fileName).fileName());
    auto *lay = new QVBoxLayout(this);
    auto *split = new QSplitter(this);
    Source = new QPlainTextEdit(split);
    Source->setObjectName(QStringLiteral("Source"));
    Source->setLineWrapMode(QPlainTextEdit::NoWrap);
    Fields = new QTreeWidget(split);
    Fields->setObjectName(QStringLiteral("Fields"));
    Fields->setHeaderHidden(true);
    split->setStretchFactor(0, 3);
    lay->addWidget(split);
    auto *buttons = new QHBoxLayout;
    PreviewBtn = new QPushButton(QStringLiteral("Előnézet"), this);
    SaveBtn = new QPushButton(QStringLiteral("Mentés"), this);
    buttons->addStretch();
    buttons->addWidget(PreviewBtn);
    buttons->addWidget(SaveBtn);
    lay->addLayout(buttons);
    connect(PreviewBtn, &QPushButton::clicked, this, &TReportDesigner::Preview);
    connect(SaveBtn, &QPushButton::clicked, this, &TReportDesigner::Save);
    connect(Fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) { InsertField(it); });

    QString html, error;
    // An unreadable file shows its error and leaves the editor empty; the generated text is only
    // for the remaining case, where there is no template to load.
    switch (LoadReportTemplate(fileName, html, error)) {
    case TTemplateLoad::Loaded: Source->setPlainText(html); break;
    case TTemplateLoad::Unreadable: UserPrompt().ShowMessage(error, TUserPrompt::Kind::Error); break;
    default: Source->setPlainText(GeneratedReportTemplate(sources_)); break;
    }
    FillFields();
    resize(900, 600);
}

// Builds one top node per dataset, with the placeholder of each field stored in the child's user
// data for InsertField.
void TReportDesigner::FillFields()
{
    const std::pair<const char *, const TReportDataSet *> sets[] = {
        {"frxUrlapT", sources_.UrlapT}, {"frxUrlapTableT", sources_.UrlapTableT}, {"frxUrlapFilterT", sources_.UrlapFilterT}};
    for (const auto &[name, rs] : sets) {
        auto *top = new QTreeWidgetItem(Fields, {QString::fromLatin1(name)});
        // The name stays in the tree without children when the form has no such dataset.
        if (!rs || !rs->DataSet)
            continue;
        // The alias where the data module gave one, else the field name.
        QHash<QString, QString> alias;
        QHash<QString, int> uses;
        for (const QString &a : rs->FieldAliases) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            // Entries read "field=alias"; one without "=" or with nothing before it is passed
            // over.
            if (eq > 0) {
                alias[a.left(eq).toLower()] = a.mid(eq + 1);
                ++uses[a.mid(eq + 1)];
            }
        }
        for (int i = 0; i < rs->DataSet->FieldCount(); ++i) {
            const QString field = rs->DataSet->Fields(i)->FieldName();
            QString shown = alias.value(field.toLower());
            // An alias shared by two fields would make their placeholders identical. With "A=Name"
            // and "B=Name" the count is 2, so both are listed under their field names.
            if (shown.isEmpty() || uses.value(shown) > 1)
                shown = field;
            auto *it = new QTreeWidgetItem(top, {shown});
            it->setData(0, Qt::UserRole, ReportPlaceholder(QString::fromLatin1(name), shown));
        }
        top->setExpanded(true);
    }
}

void TReportDesigner::InsertField(QTreeWidgetItem *item)
{
    const QString text = item->data(0, Qt::UserRole).toString();
    // Top nodes carry no placeholder, so double-clicking a dataset name inserts nothing. Otherwise
    // the text goes in at the cursor and replaces a selection.
    if (!text.isEmpty())
        Source->insertPlainText(text);
}

bool TReportDesigner::Save()
{
    // The folder may not exist yet when the first template is saved.
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    QString error;
    if (WriteFileReplacing(fileName_, Source->toPlainText().toUtf8(), &error)) {
        // Cleared only after a successful write; on failure the document keeps its modified state.
        Source->document()->setModified(false);
        return true;
    }
    UserPrompt().ShowMessage(QStringLiteral("A nyomtatvány sablon nem menthető: ") + fileName_ + QLatin1Char('\r') + error,
                             TUserPrompt::Kind::Error);
    return false;
}

void TReportDesigner::Preview()
{
    const TReportExpansion x = ExpandReportTemplate(Source->toPlainText(), sources_);
    // Unknown fields only cause a warning; the preview opens all the same.
    if (!x.Unknown.isEmpty())
        UserPrompt().ShowMessage(UnknownFieldsText(x.Unknown), TUserPrompt::Kind::Warning);
    OpenReportPreview(x.Html, this);
}

} // namespace tv
