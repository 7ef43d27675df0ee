#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>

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

}  // namespace qr
