/*
 * Turns F1 into a call of the core's help with a keyword found from the focused widget. The event
 * filter checks the key, HelpKeywordOfWidget climbs the parents, and the first keyword found goes
 * to HH.
 */
#include "app/ui/windows/HelpKeys.h"
#include "app/core/MainForm.h"
#include "common/HelpKeywords.h"
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

namespace tv {

namespace {
// A window's class as the keyword table names it: "tv::TInfoFormView" → "TInfoForm".
QString WindowClassName(const QWidget *w)
{
    // A class without Q_OBJECT reports the name of its nearest base that has it, and the keyword
    // would be looked up under that name.
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (const qsizetype ns = name.lastIndexOf(QStringLiteral("::")); ns >= 0)
        name = name.mid(ns + 2);
    if (name.endsWith(QStringLiteral("View")))
        name.chop(4);
    return name;
}
} // namespace

QString HelpKeywordOfWidget(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QString kw = HelpKeyword(p->isWindow() ? WindowClassName(p) : p->objectName());
        if (!kw.isEmpty())
            return kw;
        // A dialog can have a parent window; stopping here keeps it from showing that window's
        // topic.
        if (p->isWindow())
            break;
    }
    return {};
}

bool THelpKeyFilter::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    // The keypad flag is masked out, so it does not count as a modifier; Shift, Ctrl or Alt with
    // F1 is passed on. Sitting on the application, the filter also sees events sent to objects
    // that are not widgets, and the last test keeps the cast below valid.
    if (k->key() != Qt::Key_F1 || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !o->isWidgetType())
        return false;
    const QWidget *from = QApplication::focusWidget();
    if (!from)
        from = static_cast<QWidget *>(o);
    const QString kw = HelpKeywordOfWidget(from);
    // Without a keyword the key press goes on to its receiver; with one it is consumed.
    if (kw.isEmpty())
        return false;
    bool callHelp = false;
    core_->HH(HelpCommandKeyword, kw, callHelp);
    return true;
}

bool OpenDocumentUrl(const QString &fileName) { return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); }

} // namespace tv
