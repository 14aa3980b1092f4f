#include "fiscal/ui/kalvane_program.h"

// The bytes come from embedded_romburn.S (the Romburn program of this build).
extern "C" const char kv_romburn_start[];
extern "C" const char kv_romburn_end[];

namespace kv {

std::string_view EmbeddedRomburn()
{
    return std::string_view(kv_romburn_start, static_cast<std::size_t>(kv_romburn_end - kv_romburn_start));
}

} // namespace kv
