#include "ui/kit/RestorationBucket.hpp"

namespace qr {

std::optional<RestorationBucket::Value> RestorationBucket::find(const std::string& id) const {
    const auto it = values_.find(id);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void RestorationBucket::set(const std::string& id, std::optional<Value> value) {
    if (value) {
        values_[id] = *value;
    } else {
        values_.erase(id);
    }
}

}  // namespace qr
