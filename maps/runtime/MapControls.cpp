#include "maps/runtime/MapControls.h"

namespace tv {

TMapControl *TMapControls::FindID(int ID) const
{
    for (const auto &c : list_)
        if (c->ControlID == ID)
            return c.get();
    return nullptr;
}

} // namespace tv
