#pragma once
// The message sink of the running program: every message is a modal message box over the active
// window, captioned with the application's title.
#include "base/Messages.h"

namespace vantrel {

class MessageBoxSink final : public MessageSink {
public:
    void showMessage(const std::string &text) override;
    void showError(const std::string &text) override;
    bool ask(const std::string &question) override;
};

} // namespace vantrel
