#pragma once

// The network mode: settings "net_mode" and rules.fwmode.
enum NetModeType : int {
    kNetModePublic = 0,
    kNetModePrivate = 1,
    kNetModeProtected = 2,
    kNetModeFirewallOff = 3,
    kNetModeFullBlock = 4,
};

inline constexpr bool IsValidNetMode(int mode) {
    return mode >= kNetModePublic && mode <= kNetModeFullBlock;
}
