/*
 * Shows messages, yes/no questions and one-line text queries as modal Qt dialogs without a parent.
 * Each call blocks until the user answers, and texts first pass through DisplayText, which brings
 * their line ends to a single form.
 */
#include "app/ui/WidgetPrompt.h"
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace tv {

QString DisplayText(const QString &text)
{
    QString t = text;
    // The pair has to be replaced before the lone '\r': in the other order "a\r\nb" would become
    // two line breaks instead of one.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace('\r', '\n');
    return t;
}

void TWidgetPrompt::ShowMessage(const QString &text, Kind kind)
{
    const QString title = QApplication::applicationName();
    switch (kind) {
    case Kind::Warning: QMessageBox::warning(nullptr, title, DisplayText(text)); break;
    case Kind::Error: QMessageBox::critical(nullptr, title, DisplayText(text)); break;
    default: QMessageBox::information(nullptr, title, DisplayText(text)); break;
    }
}

bool TWidgetPrompt::AskYesNo(const QString &text, Kind kind, bool defaultYes)
{
    QMessageBox box(kind == Kind::Warning ? QMessageBox::Warning : QMessageBox::Question,
                    QApplication::applicationName(), DisplayText(text), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Anything but Yes, including closing the box, counts as no.
    return box.exec() == QMessageBox::Yes;
}

bool TWidgetPrompt::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString v = QInputDialog::getText(nullptr, caption, DisplayText(prompt), QLineEdit::Normal, value, &ok);
    // On Cancel the caller's value stays as it was.
    if (ok)
        value = v;
    return ok;
}

} // namespace tv
