// The engine's own rule-application instance: kept apart from IptInit itself so that the tests
// of rule application can link it with compilers of their own.
#include "ipt_init.h"
#include "rule_set_compiler.h"

namespace ipt_init {

std::shared_ptr<IptInit> IptInit::GetInstance() {
    // The first call comes from the main thread before any other thread uses the instance.
    if (!instance_) {
        instance_ = std::make_shared<IptInit>(Settings{},
                                              RuleCompiler{rule_tools::ReadRuleSet, rule_tools::WriteRuleSet,
                                                           rule_tools::WithRequiredSensorConfig});
    }
    return instance_;
}

void IptInit::UpdateIpTables() {
    GetInstance()->RunPoller();
}

}  // namespace ipt_init
