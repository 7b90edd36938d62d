#include "global_settings.h"

namespace st {

const std::string GlobalSettings::dbFile_ = "/opt/ve_zorid/db/fw_aud";
const std::string GlobalSettings::updFile_ = "/opt/ve_zorid/db/upd_iptables.lock";
const std::string GlobalSettings::snortRulesDirectory_ = "/var/ravlo/etc/net/rules/";
const std::string GlobalSettings::snortConfigFile_ = "/var/ravlo/etc/net/net.conf";
const std::string GlobalSettings::slfTestFile_ = "/opt/ve_zorid/db/start_selftest.lock";
const std::string GlobalSettings::lockFile_ = "/run/ve_zorid/fw_core.lock";

}  // namespace st
