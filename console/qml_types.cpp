#include "qml_types.h"

#include <QtQml>

#include "book_ref_address_model.h"
#include "book_ref_protocol_model.h"
#include "book_ref_timetable_model.h"
#include "filter_creator.h"
#include "interface_updater.h"
#include "protocols_model.h"
#include "rules_model.h"

namespace qml_types {

namespace {

template <typename T>
type_t Type(const char* name) {
    return {name, &qmlRegisterType<T>};
}

}  // namespace

const std::vector<type_t>& Types() {
    // The module's order: LoginVerifyObject, JournalModel, RulesModel, UsersModel, UserInfo, SettingsInfo,
    // JournalAuditModel, CheckPasswordComplexity, ProtocolsModel, BookRefAddressModel, BookRefProtocolModel,
    // BookRefTimetableModel, SelfTestPage, ApplicationsModel, FilterCreator, InterfaceUpdater; each type
    // takes its place here when it is built.
    static const std::vector<type_t> types = {
        Type<RulesModel>("RulesModel"),
        Type<ProtocolsModel>("ProtocolsModel"),
        Type<BookRefAddressModel>("BookRefAddressModel"),
        Type<BookRefProtocolModel>("BookRefProtocolModel"),
        Type<BookRefTimetableModel>("BookRefTimetableModel"),
        Type<FilterCreator>("FilterCreator"),
        Type<InterfaceUpdater>("InterfaceUpdater"),
    };
    return types;
}

void RegisterQmlTypes() {
    for (const type_t& type : Types()) type.registerType(kModule, kMajorVersion, kMinorVersion, type.name);
}

}  // namespace qml_types
