/*
 * Groups digits by counting those still to come: 1234567 gets a comma after 1 and after 4, giving
 * 1,234,567.
 */
#include "engine/writer/conversions.h"

namespace qv {

std::string FormatThousands(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[i]);
        const std::size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            out.push_back(',');
    }
    return out;
}

} // namespace qv
