pragma Singleton
import QtQuick 2.15

// The network modes as the screens show them: the footer of the expert console and the mode tiles.
QtObject {
    // The tiles from the top; `filters`: the mode has filters of its own, which its tile's settings image
    // shows.
    readonly property var tiles: [
        {
            "mode": 4,
            "filters": false,
            "header": "Полная блокировка трафика",
            "description": "Блокируется любой входящий и исходящий трафик.",
            "image": "res/newpack/modes/firewall-notraffic.png"
        },
        {
            "mode": 0,
            "filters": true,
            "header": "Публичная сеть",
            "description": "Подключение к общественной сети. Максимальная степень защиты, определяемая политикой безопасности.",
            "image": "res/icons/mode_open@2x.png"
        },
        {
            "mode": 1,
            "filters": true,
            "header": "Частная сеть",
            "description": "Подключение к частной сети. Пользователь может доопределить сетевые фильтры в дополнение к политике безопасности.",
            "image": "res/icons/mode_user_settings@2x.png"
        },
        {
            "mode": 2,
            "filters": true,
            "header": "Защищенная сеть",
            "description": "Работа в защищенной сети. Пользователь самостоятельно определяет сетевые фильтры.",
            "image": "res/icons/mode_private@2x.png"
        },
        {
            "mode": 3,
            "filters": false,
            "header": "Сетевой экран отключен",
            "description": "Wardline полностью отключен и не влияет на сетевой трафик.",
            "image": "res/icons/mode_off@2x.png"
        }
    ]

    readonly property var footerTexts: ["Публичная сеть", "Частная сеть", "Защищенная сеть", "Отключен",
                                        "Полная блокировка"]
    readonly property var footerImages: ["res/newpack/auxiliary/white/firewall-internet.png",
                                         "res/newpack/auxiliary/white/firewall-custom.png",
                                         "res/newpack/auxiliary/white/firewall-vpn.png",
                                         "res/newpack/auxiliary/white/firewall-off.png",
                                         "res/newpack/auxiliary/white/firewall-notraffic.png"]

    // Empty for a mode that could not be read (-1).
    function footerText(mode) {
        return mode >= 0 && mode < footerTexts.length ? footerTexts[mode] : ""
    }
    function footerImage(mode) {
        return mode >= 0 && mode < footerImages.length ? footerImages[mode] : ""
    }
}
