#pragma once

#include <QObject>

#include <map>
#include <string>

#include "ui/kit/RestorationBucket.hpp"

class QWidget;

namespace qr {

// The root scope "root" and its buckets by id. It is a child object of the
// view that provides it, so that views below find it with `of`.
class RestorationScope : public QObject {
    Q_OBJECT

public:
    static constexpr const char* rootId = "root";

    explicit RestorationScope(QObject* parent = nullptr, std::string id = rootId);

    const std::string& id() const { return id_; }
    RestorationBucket& bucket(const std::string& id) { return buckets_[id]; }
    const RestorationBucket* findBucket(const std::string& id) const;

    // The scope of the nearest view, from `view` up, that provides one.
    static RestorationScope* of(const QWidget* view);

private:
    std::string id_;
    std::map<std::string, RestorationBucket> buckets_;
};

}  // namespace qr
