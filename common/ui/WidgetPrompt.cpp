/*
 * Puts the prompts of the runtime code on the screen as Qt dialogs. The message, question, input
 * and file dialogs block until they are answered, while the font dialog returns at once and
 * answers through a callback. Message texts go through DisplayText first. Where a value is passed
 * by reference, it changes only if the user confirms.
 */
#include "common/ui/WidgetPrompt.h"
#include <QFontDialog>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace tv {

QString DisplayText(const QString &text)
{
    QString t = text;
    // Pairs go first; otherwise the CR of each CR LF would become a second line break.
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
    // Confirmation lands here too and is shown as plain information.
    default: QMessageBox::information(nullptr, title, DisplayText(text)); break;
    }
}

bool TWidgetPrompt::AskYesNo(const QString &text, Kind kind, bool defaultYes)
{
    QMessageBox box(kind == Kind::Warning ? QMessageBox::Warning : QMessageBox::Question,
                    QApplication::applicationName(), DisplayText(text), QMessageBox::Yes | QMessageBox::No);
    // Enter then gives the answer that a run without windows would take by itself.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool TWidgetPrompt::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString v = QInputDialog::getText(nullptr, caption, DisplayText(prompt), QLineEdit::Normal, value, &ok);
    if (ok)
        value = v;
    return ok;
}

} // namespace tv

namespace tv {

int TWidgetPrompt::MessageBoxFlags(const QString &text, const QString &caption, int flags)
{
    using B = QMessageBox::StandardButton;
    // Windows MB_* button sets and the IDs their buttons answer with.
    struct Button { B button; int id; };
    // The index is the low 4 bits of the flags, so the order of the sets must stay. Qt has no
    // standard "Try Again" and "Continue" buttons; in the last set Retry and Ignore take their
    // places and answer with 10 and 11.
    static const QList<Button> sets[] = {
        {{B::Ok, 1}},
        {{B::Ok, 1}, {B::Cancel, 2}},
        {{B::Abort, 3}, {B::Retry, 4}, {B::Ignore, 5}},
        {{B::Yes, 6}, {B::No, 7}, {B::Cancel, 2}},
        {{B::Yes, 6}, {B::No, 7}},
        {{B::Retry, 4}, {B::Cancel, 2}},
        {{B::Cancel, 2}, {B::Retry, 10}, {B::Ignore, 11}},
    };
    const int set = flags & 0x0F;
    // Flags 0x34 pick set 4 (Yes and No) and, below, the warning icon. A set number above 6 falls
    // back to a lone OK button.
    const QList<Button> &buttons = sets[set < 7 ? set : 0];
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case 0x10: icon = QMessageBox::Critical; break;
    case 0x20: icon = QMessageBox::Question; break;
    case 0x30: icon = QMessageBox::Warning; break;
    case 0x40: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationName() : caption, DisplayText(text));
    QMessageBox::StandardButtons all;
    for (const Button &b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    const int pressed = box.exec();
    for (const Button &b : buttons)
        if (b.button == pressed)
            return b.id;
    // No button of the set was reported, so the answer is Cancel's ID, even for sets without such
    // a button.
    return 2;
}

} // namespace tv

namespace tv {

bool TWidgetPrompt::SaveFileName(const QString &caption, const QString &filter, QString &fileName)
{
    // The name passed in is the dialog's starting point; an empty result means cancelled.
    const QString f = QFileDialog::getSaveFileName(nullptr, caption, fileName, filter);
    if (f.isEmpty())
        return false;
    fileName = f;
    return true;
}

bool TWidgetPrompt::OpenFileName(const QString &caption, const QString &filter, QString &fileName)
{
    const QString f = QFileDialog::getOpenFileName(nullptr, caption, fileName, filter);
    if (f.isEmpty())
        return false;
    fileName = f;
    return true;
}

void TWidgetPrompt::ChooseFont(const TFontDesc &initial, std::function<void(const TFontDesc &)> chosen)
{
    QFont font(initial.Name, initial.Size);
    font.setBold(initial.Bold);
    font.setItalic(initial.Italic);
    font.setUnderline(initial.Underline);
    auto *dialog = new QFontDialog(font, QApplication::activeWindow());
    // Nobody waits for this dialog or keeps a pointer to it, so it has to delete itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handler runs after this method has returned, so it keeps its own copies of the start
    // font and the callback. An empty callback must not be passed, as calling it would throw.
    QObject::connect(dialog, &QFontDialog::fontSelected, dialog, [initial, chosen = std::move(chosen)](const QFont &f) {
        TFontDesc d = initial;   // the colour stays
        d.Name = f.family();
        // Qt gives -1 for a font sized in pixels; the size before the dialog is kept then.
        d.Size = f.pointSize() > 0 ? f.pointSize() : initial.Size;
        d.Bold = f.bold();
        d.Italic = f.italic();
        d.Underline = f.underline();
        chosen(d);
    });
    dialog->open();
}

} // namespace tv
