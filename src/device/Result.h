#pragma once
// How a function outside the box operations says it failed: returned, never thrown, with a
// kind a caller can act on and a text a person can read, as a box operation's result has.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace trevok {

enum class TErrorKind {
    Open,         // a file, folder or device could not be opened or read
    Refused,      // what was read is not what it must be (the text says where and why)
    Create,       // a file or folder could not be written
    Unavailable,  // a part the program loads when asked for is missing
    Invalid,      // an argument outside its range
    Missing,      // a file to read is not there (nor a folder on its path): Open otherwise
    ForeignLink,  // a file not written: a symbolic link of another user's on its path
};

struct TError {
    TErrorKind kind = TErrorKind::Open;
    std::string text;
};

// A value or the error that kept it from being made. A room whose failures have kinds of
// their own (the box session's) gives its own error type, still a kind and a text.
template <class T, class E = TError>
class [[nodiscard]] TResult {
public:
    TResult(T value) : v_(std::move(value)) {}
    TResult(E error) : v_(std::move(error)) {}

    bool Ok() const { return v_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    T& operator*() & { return std::get<0>(v_); }
    const T& operator*() const& { return std::get<0>(v_); }
    T&& operator*() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    const E& Error() const { return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

// Done, or the error.
template <class E>
class [[nodiscard]] TResult<void, E> {
public:
    TResult() = default;
    TResult(E error) : error_(std::move(error)) {}

    bool Ok() const { return !error_; }
    explicit operator bool() const { return Ok(); }
    const E& Error() const { return *error_; }

private:
    std::optional<E> error_;
};

using TStatus = TResult<void>;

}  // namespace trevok
