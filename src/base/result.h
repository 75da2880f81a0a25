/*
 * Holds either a T or an error E in one std::variant, so failures are returned instead of thrown.
 * Err wraps an error in Unexpected, which converts into the error alternative, and a plain T
 * converts into the value alternative. Result<void, E> keeps only an error and a flag.
 */
#pragma once
// A small value-or-error result, used instead of exceptions across module borders.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvela {

template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<std::decay_t<E>> Err(E&& error) {
    return {std::forward<E>(error)};
}

inline Unexpected<std::string> Err(const char* error) { return {std::string(error)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    // Any Unexpected whose payload converts to E is accepted, so Err("text") fits a Result<T,
    // std::string>.
    template <class U>
        requires std::is_convertible_v<U, E>
    Result(Unexpected<U> error) : state_(std::in_place_index<1>, E(std::move(error.error))) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Call only when ok() is false; std::get throws when the variant holds the value.
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

    // Copies the value, or converts the fallback to T when this holds an error.
    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <class U>
        requires std::is_convertible_v<U, E>
    Result(Unexpected<U> error) : error_(E(std::move(error.error))), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const& { return error_; }
    E&& error() && { return std::move(error_); }

private:
    // Stays default-constructed on success, so error() then returns an empty E.
    E error_{};
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace corvela
