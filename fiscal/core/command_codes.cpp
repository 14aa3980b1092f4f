/*
 * Tells by the first four characters whether a text opens with a known command code, and whether a
 * reply belongs to another command than the one sent.
 */
#include "fiscal/core/command_codes.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kv {

namespace {
constexpr std::size_t kCodeLength = 4;
// Every command the client sends, the logo's pass-through and test commands included.
constexpr std::array<std::string_view, 22> kCommandCodes = {
    "1050", "1074", "1077", "1088", "1094", "1099", "2050", "3016", "3017", "3097", "3105",
    "3216", "3217", "4001", "4005", "4014", "4015", "4016", "4201", "4205", "4214", "4216",
};
} // namespace

bool BeginsWithCommandCode(const std::string& text)
{
    const std::string_view code = std::string_view(text).substr(0, kCodeLength);
    return code.size() == kCodeLength
        && std::find(kCommandCodes.begin(), kCommandCodes.end(), code) != kCommandCodes.end();
}

bool AnswersAnotherCommand(const std::string& reply, const std::string& request)
{
    // For a request starting 4001, a reply starting 1050 gives true; one starting 4001, or with no
    // listed code, gives false.
    return BeginsWithCommandCode(reply) && reply.compare(0, kCodeLength, request, 0, kCodeLength) != 0;
}

} // namespace kv
