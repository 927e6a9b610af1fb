#pragma once
// Platform services of the shell: memory in use, the internet connection
// state, starting programs, and the machine-reboot hook.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace tv {

// Bytes the allocator has handed out (glibc mallinfo2: arena and mmap blocks).
quint64 MemoryInUse();
// The platform's connection state; no backend or an unknown state counts as
// connected.
bool InternetConnected();
// Starts FileName with the parameters as an argument list (never through a
// command interpreter); a file that is no program is opened with the desktop's
// opener. True when the start succeeded. verb and showMode are accepted for
// the callers' sake.
bool ShellExec(const QString &Verb, const QString &FileName, const QString &Parameters, int ShowMode,
               const QString &Directory);
// Opens a web address or a document with the desktop's handler, never a
// shell: a text with a scheme is an address, anything else a file path
// (backslashes read as separators, made absolute). False without a handler.
bool OpenDocument(const QString &target);
QUrl DocumentUrl(const QString &target);
// The handler (QDesktopServices::openUrl), installed by the window layer.
void SetOpenUrlHandler(std::function<bool(const QUrl &)> handler);
// Starts FileName and waits for its end without running an event loop.
bool ShellExecuteAndWait(const QString &FileName, const QString &Parameters);
// The machine-reboot hook: it does nothing in this system.
void RebootComputer();
// Show modes of ShellExec.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

} // namespace tv
