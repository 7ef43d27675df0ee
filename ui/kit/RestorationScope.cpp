#include "ui/kit/RestorationScope.hpp"

#include <QWidget>

#include <utility>

namespace qr {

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
