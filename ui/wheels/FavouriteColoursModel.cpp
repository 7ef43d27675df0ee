/*
 * Sets the pending colour, then notifies the model's listeners.
 */
#include "ui/wheels/FavouriteColoursModel.hpp"

namespace qr {

void FavouriteColoursModel::storePending(Argb colour) {
    pendingColour = colour;
    listeners_.notify();
}

}  // namespace qr
