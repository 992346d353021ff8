/*
 * Keeps the one pointer to the sink in force, which is never null because a null argument selects
 * the built-in sink.
 */
#include "base/Messages.h"

#include <cstdio>

namespace vantrel {
namespace {

class StderrSink final : public MessageSink {
public:
    void showMessage(const std::string &text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool ask(const std::string &question) override
    {
        std::fprintf(stderr, "%s (answered Cancel)\n", question.c_str());
        return false;
    }
};

StderrSink defaultSink;
MessageSink *current = &defaultSink;

} // namespace

MessageSink &messages() { return *current; }

MessageSink *setMessageSink(MessageSink *sink)
{
    MessageSink *old = current;
    current = sink ? sink : &defaultSink;
    // The built-in sink is reported as nullptr, so handing the result back later restores the
    // earlier state.
    return old == &defaultSink ? nullptr : old;
}

} // namespace vantrel
