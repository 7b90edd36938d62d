#pragma once

#include <string>

namespace ipt_init {

// Whether the sensor's agent configuration (a JSON object) names this computer: its string key
// "server_address" is exactly "127.0.0.1". Anything else, invalid JSON included, is false.
bool IsLocalSensorServer(const std::string& agentConfigJson);

// The same for the agent configuration file; a missing or unreadable file is false.
bool is_ravlo_server_is_localhost(const std::string& agentConfigFile = "/var/ravlo/ravlo_agent.conf");

}  // namespace ipt_init
