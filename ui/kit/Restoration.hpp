#pragma once

#include <QObject>

#include <map>
#include <optional>
#include <string>
#include <variant>

class QWidget;

namespace qr {

// Values that a screen gets back when it is built again within the run (the
// shell's zone page, the Home page's open scene), kept in memory only: nothing
// here is ever written to the preferences, and a new run starts empty.
class RestorationBucket {
public:
    using Value = std::variant<int, bool>;

    std::optional<Value> find(const std::string& id) const;
    void set(const std::string& id, std::optional<Value> value);
    std::size_t size() const { return values_.size(); }

private:
    std::map<std::string, Value> values_;
};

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
