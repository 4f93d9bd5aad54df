// A control's place and size in design pixels, read and written by property, as the GUI
// hosts keep them.
#pragma once

#include "state/gui_host.h"

namespace zefra {

struct ControlGeometry {
    int left = 0, top = 0, width = 0, height = 0;

    // Left, Top, Width or Height; 0 for any other property.
    int Get(Property property) const {
        switch (property) {
        case Property::Left:
            return left;
        case Property::Top:
            return top;
        case Property::Width:
            return width;
        case Property::Height:
            return height;
        default:
            return 0;
        }
    }

    // False, with nothing written, for a property that is no part of the geometry.
    bool Set(Property property, int value) {
        switch (property) {
        case Property::Left:
            left = value;
            return true;
        case Property::Top:
            top = value;
            return true;
        case Property::Width:
            width = value;
            return true;
        case Property::Height:
            height = value;
            return true;
        default:
            return false;
        }
    }
};

} // namespace zefra
