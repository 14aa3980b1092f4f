/*
 * Reduces the port names found to usable COM names, or offers a full numbered list instead.
 */
#include "fiscal/app/port_list.h"

#include <algorithm>

#include "fiscal/app/common.h"
#include "platform/letter_case.h"
#include "platform/port_map.h"

namespace kv {

std::vector<std::string> ComPortList(std::vector<std::string> found)
{
    // Text order puts COM10 before COM2.
    std::sort(found.begin(), found.end());
    std::vector<std::string> list;
    for (const auto& name : found) {
        // The length allows one or two digits: "com7" stays as written, COM100 is dropped here and
        // COM0 by the range below.
        if (name.size() < 4 || name.size() > 5 || qv::Upper(name.substr(0, 3)) != "COM" || !IsNumeric(name.substr(3)))
            continue;
        const long long n = StrToIntOrZero(name.substr(3));
        if (n >= 1 && n <= 99)
            list.push_back(name);
    }
    if (list.empty())
        for (int n = 1; n <= 99; ++n)
            list.push_back("COM" + std::to_string(n));
    return list;
}

std::vector<std::string> ListComPorts()
{
    return ComPortList(qv::ListPorts("COM"));
}

} // namespace kv
