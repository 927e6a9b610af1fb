/*
 * Each line edit lives in edits_ under its logical column index, which ties together the header
 * geometry read by Relayout, the text put in by SetText and the column reported in TextChanged.
 */
#include "controls/FilterRow.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

namespace tv {

TFilterRow::TFilterRow(QTableView *view, const QStringList &names, QWidget *parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("FilterRow"));
    for (int c = 0; c < names.size(); ++c) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Filter") + names[c]);
        e->setPlaceholderText(QStringLiteral("Írj be egy szűrőt"));
        // Capturing c by value keeps the logical column, so moving a section does not change what
        // its edit reports.
        connect(e, &QLineEdit::textChanged, this, [this, c](const QString &t) { emit TextChanged(c, t); });
        edits_ << e;
    }
    if (!edits_.isEmpty())
        setFixedHeight(edits_.first()->sizeHint().height());
    QHeaderView *h = view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, &TFilterRow::Relayout);
    connect(h, &QHeaderView::sectionMoved, this, &TFilterRow::Relayout);
    connect(h, &QHeaderView::geometriesChanged, this, &TFilterRow::Relayout);
}

void TFilterRow::SetText(int column, const QString &text)
{
    // value() yields null for a column out of range, and the call then does nothing.
    if (QLineEdit *e = edits_.value(column)) {
        const QSignalBlocker b(e);
        e->setText(text);
    }
}

void TFilterRow::Relayout()
{
    const QHeaderView *h = view_->horizontalHeader();
    // Section positions start at the header's own left edge, so a visible row header shifts them.
    const int x0 = view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0;
    for (int c = 0; c < edits_.size(); ++c) {
        QLineEdit *e = edits_[c];
        e->setVisible(!h->isSectionHidden(c));
        e->setGeometry(x0 + h->sectionViewportPosition(c) + view_->frameWidth(), 0, h->sectionSize(c), height());
    }
}


} // namespace tv
