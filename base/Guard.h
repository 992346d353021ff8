#pragma once
// The edge of every event handler: an unexpected failure ends the handler and is shown as the
// application's error report; it never travels into the event loop.
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "base/Messages.h"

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

// Calls f with the arguments when it takes them, else with none.
template <class F, class... A>
void callWithOrWithout(const F &f, A &...args)
{
    if constexpr (std::is_invocable_v<const F &, A &...>)
        f(args...);
    else
        f();
}

// A slot that runs its body guarded: connect(button, &QPushButton::clicked, guardedSlot([this] { ... })).
// The body takes the signal's arguments, or none.
template <class F>
auto guardedSlot(F f)
{
    // Constrained, so that a signal's connection, which probes how many arguments the slot takes, sees
    // only the counts the body accepts.
    return [f = std::move(f)]<class... A>(A &&...args)
        requires(std::is_invocable_v<const F &, A &...> || std::is_invocable_v<const F &>)
    {
        guarded([&] { callWithOrWithout(f, args...); });
    };
}

} // namespace vantrel
