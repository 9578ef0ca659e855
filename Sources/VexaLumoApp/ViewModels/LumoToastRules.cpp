/*
 * Measures up from the content's bottom edge to find the toast's top, with `topInset` as the
 * floor.
 */
#include "LumoToastRules.hpp"

#include <algorithm>

namespace lumo_toast {

double toastY(double areaHeight, double toastHeight, double inputBandHeight, double topInset) {
    const double gap = inputBandHeight > 0 ? 12.0 : 22.0;
    const double y = areaHeight - std::max(inputBandHeight, 0.0) - gap - toastHeight;
    return std::max(y, topInset);
}

}  // namespace lumo_toast
