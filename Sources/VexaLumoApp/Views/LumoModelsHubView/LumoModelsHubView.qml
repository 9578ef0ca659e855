// The models tab: one scrolling column of three cards, always in this order: the machine's
// memory and runtimes, the selected runtime's installed models, and the curated catalog. Its
// adapter holds the catalog's input and takes a fresh memory picture each time the tab is shown.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

Item {
    id: root
    objectName: "LumoModelsHubView"

    property color accent: VexaProductPalette.accentColor("deepViolet")

    LumoModelsHub {
        id: hubAdapter
        studio: LumoStudio
    }

    ScrollView {
        id: scroller
        objectName: "modelsHubScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Column {
            width: scroller.availableWidth
            topPadding: 18
            bottomPadding: 18
            spacing: 16

            LumoModelsMemoryCard {
                objectName: "memoryCard"
                x: 18
                width: parent.width - 36
                hub: hubAdapter
                accent: root.accent
            }
            LumoInstalledModelsCard {
                objectName: "installedModelsCard"
                x: 18
                width: parent.width - 36
                hub: hubAdapter
                accent: root.accent
            }
            LumoModelsCatalogCard {
                objectName: "catalogCard"
                x: 18
                width: parent.width - 36
                hub: hubAdapter
                accent: root.accent
            }
        }
    }
}
