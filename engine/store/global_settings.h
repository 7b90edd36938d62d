#pragma once

#include <string>

namespace st {

// The engine's fixed paths; the engine reads no configuration file and no environment.
struct GlobalSettings {
    static const std::string dbFile_;
    static const std::string snortRulesDirectory_;
    static const std::string snortConfigFile_;
    static const std::string slfTestFile_;
    // In the daemons' own folder, where no other user can put anything.
    static const std::string lockFile_;
};

}  // namespace st
