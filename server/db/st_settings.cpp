#include "st_settings.h"

namespace st {
namespace Settings {
const QString dbPath_ = QStringLiteral("/opt/ve_zorid/db/fw_aud");
const QString dbLogPath_ = QStringLiteral("/opt/ve_zorid/db/fw_net_log");
}  // namespace Settings
}  // namespace st
