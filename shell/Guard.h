#pragma once
// The edge of every event handler: an unexpected failure ends the handler and is shown as the
// application's error report; it never travels into the event loop.
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "shell/Messages.h"

namespace vantrel {

// The text shown for a caught exception.
std::string describeException(std::exception_ptr error);

// Runs f; any exception it raises is shown through showError. True when f returned normally.
template <class F>
bool guarded(F &&f) noexcept
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        try {
            showError(describeException(std::current_exception()));
        } catch (...) {
        }
        return false;
    }
}

// A slot that runs its body guarded: connect(button, &QPushButton::clicked, guardedSlot([this] { ... })).
// The body takes the signal's arguments, or none.
template <class F>
auto guardedSlot(F f)
{
    return [f = std::move(f)](auto &&...args) {
        guarded([&] {
            if constexpr (std::is_invocable_v<const F &, decltype(args)...>)
                f(args...);
            else
                f();
        });
    };
}

} // namespace vantrel
