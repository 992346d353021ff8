#pragma once
// The one road of every message the user sees: modal messages with fixed texts and the application's
// error report. The windows install a sink that shows message boxes; tests install one that records
// the texts in order.
#include <string>

namespace vantrel {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // A modal message with a fixed text ("Create failed", "No log file is open. ...").
    virtual void showMessage(const std::string &text) = 0;
    // The application's report of an unexpected failure caught at a handler's edge.
    virtual void showError(const std::string &text) { showMessage(text); }
};

// The sink in force; the default one writes to standard error.
MessageSink &messages();
// Installs a sink (nullptr puts the default back); returns the one it replaces.
MessageSink *setMessageSink(MessageSink *sink);

inline void showMessage(const std::string &text) { messages().showMessage(text); }
inline void showError(const std::string &text) { messages().showError(text); }

} // namespace vantrel
