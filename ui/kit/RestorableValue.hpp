#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "ui/kit/RestorationBucket.hpp"

namespace qr {

// One optional value under a text id. Until it is registered in a bucket it
// holds its default; registering takes the value found in the bucket, if any.
// Writes go to the bucket from then on (none removes the entry).
template <typename T>
class RestorableValue {
public:
    RestorableValue(std::string id, std::optional<T> defaultValue = std::nullopt)
        : id_(std::move(id)), value_(std::move(defaultValue)) {}

    const std::string& id() const { return id_; }
    const std::optional<T>& value() const { return value_; }

    void registerIn(RestorationBucket& bucket) {
        bucket_ = &bucket;
        if (const auto stored = bucket.find(id_)) {
            if (const T* typed = std::get_if<T>(&*stored)) {
                value_ = *typed;
            }
        }
    }
    // Forgets the bucket (the page state is going); the stored value stays.
    void unregister() { bucket_ = nullptr; }

    void setValue(std::optional<T> value) {
        value_ = std::move(value);
        if (bucket_ != nullptr) {
            bucket_->set(id_,
                         value_ ? std::optional<RestorationBucket::Value>(*value_) : std::nullopt);
        }
    }

private:
    std::string id_;
    std::optional<T> value_;
    RestorationBucket* bucket_ = nullptr;
};

}  // namespace qr
