#pragma once
// The network component's ports, discovery address and SNMP read community from the environment,
// so a board listening on other ports (a simulated one run by a normal user
// cannot take the SNMP port 161) is reached without a rebuild.
#include "ports/qvnet.h"

namespace qv {

// QV_NET_TCP_PORT, QV_NET_ZELP_PORT, QV_NET_SNMP_PORT (1..65535),
// QV_NET_BROADCAST (a dotted address) and QV_NET_SNMP_COMMUNITY (the SNMP
// read community); a missing, empty or malformed value keeps the setting as
// it is.
void ApplyNetEnvironment(NetSettings& settings);

} // namespace qv
