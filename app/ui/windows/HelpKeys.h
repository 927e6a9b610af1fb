#pragma once
// F1 anywhere in the program: from the focus widget up to its window, the
// first widget with a keyword (a page's object name, or the window's class
// with "View" dropped) names the topic; no keyword, no help.

#include <QObject>

class QWidget;

namespace tv {

class TMainForm;

QString HelpKeywordOfWidget(const QWidget *w);

class THelpKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit THelpKeyFilter(TMainForm *core, QObject *parent = nullptr) : QObject(parent), core_(core) {}
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TMainForm *core_;
};

// Opens a document with the desktop's associated program.
bool OpenDocumentUrl(const QString &fileName);

} // namespace tv
