#pragma once
// The filter row above a grid: one edit per column ("Írj be egy szűrőt"),
// kept over its column when columns move, resize or hide. Each keystroke is
// reported at once; the model filters.

#include <QList>
#include <QWidget>

class QLineEdit;
class QTableView;

namespace tv {

class TFilterRow : public QWidget {
    Q_OBJECT
public:
    // `names`: the edits' object names ("Filter" + each), one per column.
    TFilterRow(QTableView *view, const QStringList &names, QWidget *parent);
    QLineEdit *Edit(int column) const { return edits_.value(column); }
    int Count() const { return int(edits_.size()); }
    // Shows a text without reporting it.
    void SetText(int column, const QString &text);
    void Relayout();

signals:
    void TextChanged(int column, const QString &text);

private:
    QTableView *view_;
    QList<QLineEdit *> edits_;
};

} // namespace tv
