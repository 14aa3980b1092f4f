#pragma once
// Where the texts go that an unattended run does not show in a box: nothing
// may wait for a person there, yet a script or service must still learn why a
// run ended as it did. The program installs a sink; without one they are dropped.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/host.h"

namespace qv {

// What a message is about, so that its line can name the port or the file.
enum class MessageConcern { None, Port, File };
MessageConcern ConcernOf(std::int32_t id);

struct UnshownMessage {
    std::string caption;
    std::string text;
    BoxKind kind = BoxKind::Information;
    MessageConcern concern = MessageConcern::None;
    std::string about; // the file or port when the caller knows it; else the sink's own idea
};

using MessageSink = std::function<void(const UnshownMessage&)>;

// Installs the sink (an empty function removes it); answers the previous one.
MessageSink SetMessageSink(MessageSink sink);
void ReportUnshown(const UnshownMessage& message);

// Installs a sink for the life of a scope.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink sink) : previous_(SetMessageSink(std::move(sink))) {}
    ~ScopedMessageSink() { SetMessageSink(std::move(previous_)); }
    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    MessageSink previous_;
};

} // namespace qv
