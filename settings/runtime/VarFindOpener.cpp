/*
 * Holds one opener function for the whole program and passes each request with its callback on to
 * it.
 */
#include "settings/runtime/VarFindOpener.h"

namespace tv {

namespace {
TVarFindOpener &opener()
{
    static TVarFindOpener o;
    return o;
}
} // namespace

void SetVarFindOpener(TVarFindOpener o) { opener() = std::move(o); }

bool OpenVarFind(const TVarFindOptions &options, TVarFindDone done)
{
    if (!opener())
        return false;
    opener()(options, std::move(done));
    return true;
}

} // namespace tv
