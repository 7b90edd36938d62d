#include "st_settings.h"

namespace st {
namespace Settings {
const QString dbPath_ = QStringLiteral("/opt/ve_zorid/db/fw_aud");
const QString dbLogPath_ = QStringLiteral("/opt/ve_zorid/db/fw_net_log");
const QString rulesMarkerPath_ = QStringLiteral("/opt/ve_zorid/db/upd_iptables.lock");
const QString selfTestMarkerPath_ = QStringLiteral("/opt/ve_zorid/db/start_selftest.lock");
}  // namespace Settings
}  // namespace st
