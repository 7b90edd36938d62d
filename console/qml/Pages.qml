pragma Singleton
import QtQuick 2.15

// The expert console's pages by name and its navigation, with the roles that may open each and change
// what it holds: the one place where the screens ask about roles. Roles are the bits that userInfo's
// userRole() gives; the server decides what a role may do, the screens only mirror it, greying what the
// role may not use.
QtObject {
    readonly property int administrator: 1
    readonly property int user: 2
    readonly property int auditor: 4
    readonly property int everyone: administrator | user | auditor

    // The navigation from the top: an entry opens its page; a group shows or hides its entries and opens
    // `page`, or the page of `rolePage` for the user's role. Each page has its index in the page switch,
    // and `reload`, the function of the page that has it read its data again when its entry opens it: the
    // page switch finds the page by its objectName, "page.<name>". `changes`, where a page has it, names
    // the roles that may change what the page holds (the control panel: the configuration it loads and
    // saves to a file).
    readonly property var navigation: [
        {
            "name": "monitoring", "index": 8, "title": "Панель управления",
            "image": "res/icons/navigation-monitoring@2x.png", "roles": everyone,
            "reload": "updateModeOfPage", "changes": administrator
        },
        {
            "name": "filters", "title": "Сетевые фильтры", "image": "res/icons/navigation-networkfilter@2x.png",
            "roles": everyone, "page": "filtersPublic",
            "entries": [
                { "name": "filtersPublic", "index": 1, "title": "Публичная сеть", "roles": everyone,
                  "reload": "updateData" },
                { "name": "filtersPrivate", "index": 2, "title": "Частная сеть", "roles": everyone,
                  "reload": "updateData" },
                { "name": "filtersProtected", "index": 3, "title": "Защищенная сеть", "roles": everyone,
                  "reload": "updateData" }
            ]
        },
        {
            // An auditor's journal is the audit journal.
            "name": "journals", "title": "Журналы", "image": "res/icons/navigation-log@2x.png", "roles": everyone,
            "page": "traffic", "rolePage": { "4": "audit" },
            "entries": [
                { "name": "connections", "index": 14, "title": "Активные соединения", "roles": everyone,
                  "reload": "updateData" },
                { "name": "traffic", "index": 0, "title": "Трафик", "roles": everyone, "reload": "updateData" },
                { "name": "audit", "index": 5, "title": "Аудит", "roles": administrator | auditor,
                  "reload": "updateData" },
                { "name": "selfTest", "index": 13, "title": "Самотестирование", "roles": administrator,
                  "reload": "" }
            ]
        },
        {
            "name": "books", "title": "Справочники", "image": "res/icons/navigation-template@2x.png",
            "roles": administrator, "page": "protocols",
            "entries": [
                { "name": "protocols", "index": 9, "title": "Протоколы", "roles": administrator,
                  "reload": "updateLayout", "changes": administrator },
                { "name": "addresses", "index": 10, "title": "Адреса и сети", "roles": administrator,
                  "reload": "updateLayout", "changes": administrator },
                { "name": "timetables", "index": 11, "title": "Расписания", "roles": administrator,
                  "reload": "updateLayout", "changes": administrator }
            ]
        },
        {
            "name": "users", "index": 4, "title": "Учетные записи", "image": "res/icons/users@2x.png",
            "roles": everyone, "reload": "updateData"
        }
    ]

    // The page that stands under the navigation, beside the exit.
    readonly property var settings: ({
        "name": "settings", "index": 6, "title": "Настройки", "image": "res/icons/settings@2x.png",
        "roles": administrator, "reload": "", "changes": administrator
    })

    // The expert console itself: who may open it (the simple console offers it to everyone).
    readonly property var expert: ({ "name": "expert", "roles": administrator | auditor })

    // The pages of the modes that have filters of their own, by mode.
    readonly property var filtersOfMode: ["filtersPublic", "filtersPrivate", "filtersProtected"]

    // Every page by its name.
    readonly property var byName: {
        var found = {}
        var add = function(entry) {
            if (entry.index !== undefined)
                found[entry.name] = entry
            var entries = entry.entries || []
            for (var i = 0; i < entries.length; ++i)
                add(entries[i])
        }
        navigation.forEach(add)
        add(settings)
        return found
    }

    // The page called `name`; a name that no page has is a mistake in a screen, and said.
    function page(name) {
        var found = byName[name]
        if (found === undefined)
            console.warn("No page is called " + name)
        return found
    }

    // The index of the page called `name` in the page switch.
    function index(name) {
        var found = page(name)
        return found === undefined ? -1 : found.index
    }

    // Whether `role` is one that the server gives: nobody (0 before a login, -1 after one) and a role it
    // does not know may use nothing.
    function isRole(role) {
        return role === administrator || role === user || role === auditor
    }

    // Whether `role` may use `entry`.
    function mayUse(entry, role) {
        return isRole(role) && (role & entry.roles) !== 0
    }

    // Whether `role` may change what the page of `entry` holds.
    function mayChange(entry, role) {
        return isRole(role) && entry.changes !== undefined && (role & entry.changes) !== 0
    }

    // The page that a click on `entry` opens for `role`.
    function pageOf(entry, role) {
        if (entry.entries === undefined)
            return entry.name
        var ownPage = entry.rolePage === undefined ? undefined : entry.rolePage[String(role)]
        return ownPage === undefined ? entry.page : ownPage
    }
}
