#pragma once
// The one road of every message the user sees: modal messages with fixed texts, yes/no questions and
// the application's error report. The windows install a sink that shows message boxes; tests install
// one that records the texts in order and answers the questions.
#include <string>

namespace vantrel {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // A modal message with a fixed text ("Create failed", "No log file is open. ...").
    virtual void showMessage(const std::string &text) = 0;
    // The application's report of an unexpected failure caught at a handler's edge.
    virtual void showError(const std::string &text) { showMessage(text); }
    // A question the user answers with OK or Cancel ("Delete record?"); true for OK. The default sink
    // has no one to ask and answers Cancel.
    virtual bool ask(const std::string &question) = 0;
};

// The sink in force; the default one writes to standard error.
MessageSink &messages();
// Installs a sink (nullptr puts the default back); returns the one it replaces.
MessageSink *setMessageSink(MessageSink *sink);

inline void showMessage(const std::string &text) { messages().showMessage(text); }
inline void showError(const std::string &text) { messages().showError(text); }
inline bool ask(const std::string &question) { return messages().ask(question); }

} // namespace vantrel
