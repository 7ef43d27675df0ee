#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace qr {

// Observable values of the application state. Everything here belongs to the
// main thread: listeners run synchronously inside the assignment that fires
// them, in the order in which they were added.

using Listener = std::function<void()>;

class ListenerList;

// Keeps one listener attached for as long as it lives; destroying or resetting
// it detaches the listener. Outliving the notifier is harmless.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Detaches the listener now; a later dispatch, also one already under
    // way, no longer calls it.
    void reset();
    bool active() const;

private:
    friend class ListenerList;
    struct Entry;
    struct State;
    Subscription(std::weak_ptr<State> list, std::shared_ptr<Entry> entry)
        : list_(std::move(list)), entry_(std::move(entry)) {}

    std::weak_ptr<State> list_;
    std::shared_ptr<Entry> entry_;
};

// The listeners of one notifier. A dispatch calls the listeners attached when
// it began; one removed meanwhile (by itself or by another listener) is
// skipped, one added meanwhile waits for the next dispatch.
class ListenerList {
public:
    ListenerList();
    ~ListenerList();
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    Subscription add(Listener listener);
    void notify() const;
    std::size_t size() const;

private:
    std::shared_ptr<Subscription::State> state_;
};

// Anything a screen can listen to.
class Listenable {
public:
    virtual ~Listenable() = default;
    virtual Subscription addListener(Listener listener) = 0;
    // The same as resetting the token.
    static void removeListener(Subscription& subscription) { subscription.reset(); }
};

// When an assignment counts as a change. Values with an equality operator
// compare with it: scalars and enumerations by value, shared pointers (how
// lists and records are held) by identity. A record without equality is a new
// object on every assignment, so it always counts as a change; an optional of
// one is unchanged only from none to none.
template <typename T>
struct NotifierEquality {
    static bool equal(const T& a, const T& b) {
        if constexpr (std::equality_comparable<T>) {
            return a == b;
        } else {
            (void)a;
            (void)b;
            return false;
        }
    }
};

template <typename U>
struct NotifierEquality<std::optional<U>> {
    static bool equal(const std::optional<U>& a, const std::optional<U>& b) {
        if (!a || !b) {
            return !a && !b;
        }
        return NotifierEquality<U>::equal(*a, *b);
    }
};

// Holds one value; assigning a value equal to the current one notifies nobody,
// assigning a different one notifies every listener once.
template <typename T>
class ValueNotifier : public Listenable {
public:
    explicit ValueNotifier(T initial) : value_(std::move(initial)) {}
    ValueNotifier(const ValueNotifier&) = delete;
    ValueNotifier& operator=(const ValueNotifier&) = delete;

    const T& value() const { return value_; }
    void setValue(T value) {
        if (NotifierEquality<T>::equal(value_, value)) {
            return;
        }
        value_ = std::move(value);
        listeners_.notify();
    }

    Subscription addListener(Listener listener) override {
        return listeners_.add(std::move(listener));
    }
    std::size_t listenerCount() const { return listeners_.size(); }

private:
    T value_;
    ListenerList listeners_;
};

// A one-shot channel: every emission notifies, also of a value equal to the
// last one. The listeners hang on `count`, which goes up by one per emission;
// a listener reads the emitted value when it is called.
template <typename T>
class EventNotifier : public Listenable {
public:
    explicit EventNotifier(T initial) : value_(std::move(initial)) {}
    EventNotifier(const EventNotifier&) = delete;
    EventNotifier& operator=(const EventNotifier&) = delete;

    const T& value() const { return value_; }
    void emit(T value) {
        value_ = std::move(value);
        count_.setValue(count_.value() + 1);
    }
    void setValue(T value) { emit(std::move(value)); }

    const ValueNotifier<std::int64_t>& count() const { return count_; }

    Subscription addListener(Listener listener) override {
        return count_.addListener(std::move(listener));
    }
    std::size_t listenerCount() const { return count_.listenerCount(); }

private:
    T value_;
    ValueNotifier<std::int64_t> count_{0};
};

}  // namespace qr
