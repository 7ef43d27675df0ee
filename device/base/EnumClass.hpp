#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qr {
namespace enumdetail {

// Whether V is one of its enumeration's declared enumerators. The compiler
// names a declared one by its name in the function's signature and any other
// value as a cast: "V = qr::Mode::mode0" against "V = (qr::Mode::Value)4".
template <auto V>
constexpr bool isEnumerator() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t at = signature.find("V = ");
    static_assert(at != std::string_view::npos, "unknown compiler signature format");
    return signature[at + 4] != '(';
}

// Whether the enumerators of E are exactly 0..count-1.
template <typename E, std::size_t... I>
constexpr bool hasEnumerators(std::index_sequence<I...>) {
    constexpr std::size_t count = sizeof...(I) - 1;
    return ((isEnumerator<static_cast<E>(I)>() == (I < count)) && ...);
}

}  // namespace enumdetail

// Base of the program's closed enumerations. A derived class declares its
// values as a nested `enum Value` in declaration order (ordinals 0..N-1),
// `static constexpr std::string_view typeName` and `valueNames`, and keeps any
// wire numbers or texts in tables of its own. The text form used in log lines is
// "TypeName.valueName".
template <typename Derived>
class EnumClass {
public:
    constexpr int ordinal() const { return ordinal_; }

    std::string_view name() const {
        return Derived::valueNames[static_cast<std::size_t>(ordinal_)];
    }

    std::string text() const {
        std::string out(Derived::typeName);
        out.push_back('.');
        out.append(name());
        return out;
    }

    static constexpr std::size_t count() { return Derived::valueNames.size(); }

    // Every value in declaration order.
    static std::span<const Derived> values() {
        static const auto all = [] {
            std::array<Derived, Derived::valueNames.size()> out{};
            for (std::size_t i = 0; i < out.size(); ++i) {
                out[i] = Derived(static_cast<typename Derived::Value>(i));
            }
            return out;
        }();
        return all;
    }

    // The first value in declaration order for which pred holds, or none.
    template <typename Pred>
    static std::optional<Derived> findFirst(Pred pred) {
        for (const Derived& value : values()) {
            if (pred(value)) {
                return value;
            }
        }
        return std::nullopt;
    }

    // For enumerations that carry one wire number per value (`numbers`). The
    // members are templates so that they are checked only where used, once the
    // derived class is complete.
    template <typename D = Derived>
    int number() const {
        return D::numbers[static_cast<std::size_t>(ordinal_)];
    }

    // The first value in declaration order whose number equals the key, or none.
    template <typename D = Derived>
    static std::optional<Derived> firstWithNumber(long long key) {
        return findFirst([key](const Derived& value) { return value.template number<D>() == key; });
    }

    static std::optional<Derived> fromName(std::string_view name) {
        return findFirst([name](const Derived& value) { return value.name() == name; });
    }

protected:
    constexpr EnumClass() = default;
    constexpr explicit EnumClass(int ordinal) : ordinal_(ordinal) {
        // A value added without its name, or a name without its value, stops
        // the build here.
        static_assert(enumdetail::hasEnumerators<typename Derived::Value>(
                          std::make_index_sequence<Derived::valueNames.size() + 1>()),
                      "valueNames must hold one name per value of the enumeration");
    }

private:
    int ordinal_ = 0;
};

// Declares the constructor and the conversion every enumeration class repeats.
#define QR_ENUM_VALUE_MEMBERS(Class)                                     \
    constexpr Class() : EnumClass(0) {}                                  \
    constexpr Class(Value value) : EnumClass(static_cast<int>(value)) {} \
    constexpr operator Value() const {                                   \
        return static_cast<Value>(ordinal());                            \
    }

}  // namespace qr
