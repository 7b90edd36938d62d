/*
 * Defines the engine's fixed paths once for the process. The database file and the self-test
 * marker are taken from meeting_points' constants rather than written here.
 */
#include "global_settings.h"

#include "meeting_points.h"

namespace st {

const std::string GlobalSettings::dbFile_ = meeting_points::kConfigurationDatabase;
const std::string GlobalSettings::snortRulesDirectory_ = "/var/ravlo/etc/net/rules/";
const std::string GlobalSettings::snortConfigFile_ = "/var/ravlo/etc/net/net.conf";
const std::string GlobalSettings::slfTestFile_ = meeting_points::kSelfTestMarker;
const std::string GlobalSettings::lockFile_ = "/run/ve_zorid/fw_core.lock";

}  // namespace st
