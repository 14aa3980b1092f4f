#pragma once
// The one SNMP exchange of the management client: a version 1 GetNextRequest
// for hrDeviceDescr, and its GetResponse read by structure (BER), so a
// description of any length is accepted and no length runs past the datagram.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Community used when the settings name none.
inline constexpr char kDefaultSnmpCommunity[] = "gadrom";
// Request identifier carried by the request and expected in the reply.
inline constexpr int kSnmpRequestId = 3;

// The request datagram: the BER message followed by four zero bytes
// (46 bytes with a 6-character community).
std::vector<std::uint8_t> SnmpDescrRequest(const std::string& community);

// True when the datagram is the GetResponse to that request (version 1, same
// community, request id 3, no error, hrDeviceDescr.1 bound to an octet string);
// `description` then holds the string.
bool ParseSnmpDescrReply(const std::uint8_t* p, int n, const std::string& community, std::string& description);

} // namespace qv
