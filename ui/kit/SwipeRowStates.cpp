#include "ui/kit/SwipeRowStates.hpp"

namespace qr {

void SwipeRowStates::setOpen(const QString& key, bool open) {
    if (open) {
        open_.insert(key);
    } else {
        open_.remove(key);
    }
}

}  // namespace qr
