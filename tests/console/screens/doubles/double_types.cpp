/*
 * Lists the doubles under the real types' QML names and registers them. It also exposes the
 * journal to QML as the "Doubles" singleton of module ScreenTest 1.0. The test compares this
 * list's names with the real registry.
 */
#include "double_types.h"

#include <QQmlEngine>
#include <QtQml>

#include "applications_model_double.h"
#include "book_ref_address_model_double.h"
#include "book_ref_protocol_model_double.h"
#include "book_ref_timetable_model_double.h"
#include "check_password_complexity_double.h"
#include "double_journal.h"
#include "filter_creator_double.h"
#include "interface_updater_double.h"
#include "journal_audit_model_double.h"
#include "journal_model_double.h"
#include "login_verify_object_double.h"
#include "protocols_model_double.h"
#include "rules_model_double.h"
#include "self_test_page_double.h"
#include "settings_info_double.h"
#include "user_info_double.h"
#include "users_model_double.h"

namespace double_types {

namespace {

// Pairs a QML name with the qmlRegisterType instantiation for T, so registration can be delayed
// until a URI is known.
template <typename T>
type_t Type(const char* name) {
    return {name, &qmlRegisterType<T>};
}

}  // namespace

const std::vector<type_t>& Types() {
    // Built once on first call; each name must match a real type's name, because
    // double_interface_test compares the two name sets.
    static const std::vector<type_t> types = {
        Type<LoginVerifyObjectDouble>("LoginVerifyObject"),
        Type<JournalModelDouble>("JournalModel"),
        Type<RulesModelDouble>("RulesModel"),
        Type<UsersModelDouble>("UsersModel"),
        Type<UserInfoDouble>("UserInfo"),
        Type<SettingsInfoDouble>("SettingsInfo"),
        Type<JournalAuditModelDouble>("JournalAuditModel"),
        Type<CheckPasswordComplexityDouble>("CheckPasswordComplexity"),
        Type<ProtocolsModelDouble>("ProtocolsModel"),
        Type<BookRefAddressModelDouble>("BookRefAddressModel"),
        Type<BookRefProtocolModelDouble>("BookRefProtocolModel"),
        Type<BookRefTimetableModelDouble>("BookRefTimetableModel"),
        Type<SelfTestPageDouble>("SelfTestPage"),
        Type<ApplicationsModelDouble>("ApplicationsModel"),
        Type<FilterCreatorDouble>("FilterCreator"),
        Type<InterfaceUpdaterDouble>("InterfaceUpdater"),
    };
    return types;
}

void RegisterDoubles(const char* uri) {
    // Every double is registered under the given URI at version 1.0, with its listed name.
    for (const type_t& type : Types()) type.registerType(uri, 1, 0, type.name);
    qmlRegisterSingletonType<DoubleJournal>(
        "ScreenTest", 1, 0, "Doubles", [](QQmlEngine*, QJSEngine* engine) {
            DoubleJournal* journal = DoubleJournal::GetInstance();
            // The factory runs for each engine that first imports the singleton, so answer
            // functions run in the latest such engine.
            journal->UseEngine(engine);
            // Stops a QML engine from deleting the shared journal when the engine is destroyed.
            QQmlEngine::setObjectOwnership(journal, QQmlEngine::CppOwnership);
            return static_cast<QObject*>(journal);
        });
}

}  // namespace double_types
