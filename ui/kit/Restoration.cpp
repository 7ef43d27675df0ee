#include "ui/kit/Restoration.hpp"

#include <QWidget>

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

RestorationScope::RestorationScope(QObject* parent, std::string id)
    : QObject(parent), id_(std::move(id)) {}

const RestorationBucket* RestorationScope::findBucket(const std::string& id) const {
    const auto it = buckets_.find(id);
    return it == buckets_.end() ? nullptr : &it->second;
}

RestorationScope* RestorationScope::of(const QWidget* view) {
    for (const QWidget* w = view; w != nullptr; w = w->parentWidget()) {
        if (auto* scope = w->findChild<RestorationScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

}  // namespace qr
