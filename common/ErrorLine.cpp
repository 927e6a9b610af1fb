/*
 * Routes error texts through one replaceable function; its function-local static is built on first
 * use, and an empty one means logging.
 */
#include "common/ErrorLine.h"
#include "common/Log.h"

namespace tv {
namespace {
std::function<void(const QString &)> &receiver()
{
    static std::function<void(const QString &)> r;
    return r;
}
} // namespace

void ErrorInfo(const QString &text)
{
    if (receiver())
        receiver()(text);
    else
        WriteLog(text);
}

void SetErrorInfoReceiver(std::function<void(const QString &)> r) { receiver() = std::move(r); }

} // namespace tv
