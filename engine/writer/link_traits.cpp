#include "engine/writer/link_traits.h"

namespace qv {
namespace {

constexpr LinkTraits kTraits[kLinkCount] = {
    // Serial (its reset line serves only the virtual serial port, which reconnects)
    {true, 50, 2000, true, 1, 2, false, 1, true, RestartKind::Waits, true, 8},
    // Parallel
    {true, 50, 2000, true, 1, 11, false, 1, false, RestartKind::Waits, false, 8},
    // USB
    {true, 50, 2000, true, 1, 11, true, 1, false, RestartKind::Reconnects, false, 8},
    // Network
    {false, 0, 0, false, 100, 11, false, 2, false, RestartKind::Board, true, 0},
};

} // namespace

const LinkTraits& TraitsOf(Link link)
{
    return kTraits[int(link)];
}

} // namespace qv
