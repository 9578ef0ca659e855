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
        models: LumoStudio.models
        settings: LumoStudio.settings
    }

    // Scrolls the least that shows `item`'s span from `top` to `bottom` (its own coordinates).
    function reveal(item, top, bottom) {
        const flick = scroller.contentItem
        const from = item.mapToItem(flick.contentItem, 0, top).y - 18
        const to = item.mapToItem(flick.contentItem, 0, bottom).y + 18
        const lowest = Math.max(0, flick.contentHeight - flick.height)
        if (from < flick.contentY)
            flick.contentY = Math.max(0, from)
        else if (to > flick.contentY + flick.height)
            flick.contentY = Math.min(lowest, Math.max(from, to - flick.height))
    }

    ScrollView {
        id: scroller
        objectName: "modelsHubScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        Binding {
            target: scroller.ScrollBar.vertical.Accessible
            property: "name"
            value: LumoGlassControls.workspaceName(LumoStudio.ModelsAndMemory,
                                                   LumoStudio.settings.language)
        }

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
                id: catalogCard
                objectName: "catalogCard"
                // A Pull low in the grid starts a download whose progress stands above it.
                onPullShown: (top, bottom) => root.reveal(catalogCard, top, bottom)
                x: 18
                width: parent.width - 36
                hub: hubAdapter
                accent: root.accent
            }
        }
    }
}
