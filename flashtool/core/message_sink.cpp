/*
 * Holds one process-wide sink that callers swap and report through, and sorts message ids by
 * whether they concern the port or the file.
 */
#include "flashtool/core/message_sink.h"

namespace qv {

namespace {
// Built on first use, so a sink can be installed even during another file's static initialisation.
MessageSink& Sink()
{
    static MessageSink sink;
    return sink;
}
} // namespace

MessageConcern ConcernOf(std::int32_t id)
{
    if (id == 10 || id == 11 || (id >= 17 && id <= 18) || (id >= 20 && id <= 28) || id == 30 || id == 41
        || (id >= 400 && id <= 417) || (id >= 600 && id <= 602))
        return MessageConcern::Port;
    if ((id >= 12 && id <= 16) || id == 19 || id == 40 || (id >= 50 && id <= 57) || (id >= 10300 && id <= 10309))
        return MessageConcern::File;
    return MessageConcern::None;
}

MessageSink SetMessageSink(MessageSink sink)
{
    MessageSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void ReportUnshown(const UnshownMessage& message)
{
    if (Sink())
        Sink()(message);
}

} // namespace qv
