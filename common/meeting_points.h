#pragma once

// The names through which the three programs meet, each spelled here only: the two database files, the
// markers whose existence is the message, and the server's socket with the file that names it.
namespace meeting_points {

// The configuration database (written by the server; the engine adds its own audit rows) and the traffic
// journal (written by the engine, read and trimmed by the server).
inline constexpr const char* kConfigurationDatabase = "/opt/ve_zorid/db/fw_aud";
inline constexpr const char* kTrafficJournal = "/opt/ve_zorid/db/fw_net_log";

// Server to engine: apply the rules; run a self-test.
inline constexpr const char* kRulesMarker = "/opt/ve_zorid/db/upd_iptables.lock";
inline constexpr const char* kSelfTestMarker = "/opt/ve_zorid/db/start_selftest.lock";

// The server's local socket, and the file beside it that names it for the console, in a folder of root's
// where no other user can put anything (/run) and that every user can reach.
inline constexpr const char* kSocketFolder = "/run/ve_zorid_socket";
inline constexpr const char* kSocketName = "fw_socket-unix";
inline constexpr const char* kSocketPathFileName = "fw_path_socket";

// Server to console, in the socket's folder, where every user's console may read it and nobody else may
// put anything: the configuration was replaced, reload.
inline constexpr const char* kConsoleMarkerName = "upd_interface.lock";

}  // namespace meeting_points
