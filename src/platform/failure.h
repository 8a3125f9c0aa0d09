#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zeb {

// Outcome of an operation that can fail: empty on success, else the description of the failure.
using Failure = std::optional<std::string>;

// A value, or the description of why there is none.
template <class T>
struct Expected {
    std::optional<T> value;
    std::string error;

    static Expected ok(T v) { return Expected{std::move(v), {}}; }
    static Expected fail(std::string e) { return Expected{std::nullopt, std::move(e)}; }
    explicit operator bool() const { return value.has_value(); }
};

}  // namespace zeb
