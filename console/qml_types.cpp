/*
 * Lists the console types that the screens can create and registers them under one QML module name
 * and version. Types() builds the list once as a function-local static, and its order is the order
 * in which the types are registered. RegisterQmlTypes walks that list and then adds
 * WindowPlacement on its own, so that code needing only the server-facing types can use Types()
 * without it.
 */
#include "qml_types.h"

#include <QtQml>

#include "applications_model.h"
#include "book_ref_address_model.h"
#include "book_ref_protocol_model.h"
#include "book_ref_timetable_model.h"
#include "check_password_complexity.h"
#include "filter_creator.h"
#include "interface_updater.h"
#include "journal_audit_model.h"
#include "journal_model.h"
#include "login_verify_object.h"
#include "protocols_model.h"
#include "rules_model.h"
#include "self_test_page.h"
#include "settings_info.h"
#include "user_info.h"
#include "users_model.h"
#include "window_placement.h"

namespace qml_types {

namespace {

// Stores a pointer to this type's instance of qmlRegisterType, whose parameters (uri, major,
// minor, name) match type_t::registerType, so the loop can register every type without knowing it.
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
        Type<LoginVerifyObject>("LoginVerifyObject"),
        Type<JournalModel>("JournalModel"),
        Type<RulesModel>("RulesModel"),
        Type<UsersModel>("UsersModel"),
        Type<UserInfo>("UserInfo"),
        Type<SettingsInfo>("SettingsInfo"),
        Type<JournalAuditModel>("JournalAuditModel"),
        Type<CheckPasswordComplexity>("CheckPasswordComplexity"),
        Type<ProtocolsModel>("ProtocolsModel"),
        Type<BookRefAddressModel>("BookRefAddressModel"),
        Type<BookRefProtocolModel>("BookRefProtocolModel"),
        Type<BookRefTimetableModel>("BookRefTimetableModel"),
        Type<SelfTestPage>("SelfTestPage"),
        Type<ApplicationsModel>("ApplicationsModel"),
        Type<FilterCreator>("FilterCreator"),
        Type<InterfaceUpdater>("InterfaceUpdater"),
    };
    return types;
}

void RegisterQmlTypes() {
    // WindowPlacement is registered last and stays out of Types(), so anything iterating Types()
    // never sees it.
    for (const type_t& type : Types()) type.registerType(kModule, kMajorVersion, kMinorVersion, type.name);
    qmlRegisterType<WindowPlacement>(kModule, kMajorVersion, kMinorVersion, "WindowPlacement");
}

}  // namespace qml_types
