// The providers tab's model catalog card: title, catalog version and counts, the sync button,
// the search field, the filter chips and the list of models, each of which becomes the active
// one with a click. Its state is made with the card, so each showing starts with no search.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    objectName: "centralizedCatalogCard"
    property color accent: VexaGlassTokens.accentViolet
    readonly property var texts: catalog.texts

    padding: 16
    cornerRadius: 14
    implicitHeight: column.implicitHeight + 32

    LumoCentralizedCatalog {
        id: catalog
        settings: LumoStudio.settings
        models: LumoStudio.models
        catalogStore: VexaAIModelCatalogStore
    }
    Component.onCompleted: catalog.appear()

    ColumnLayout {
        id: column
        width: root.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                VexaSymbolHeadline {
                    objectName: "catalogCardTitle"
                    symbol: "square.stack.3d.up.fill"
                    text: root.texts.title
                    color: root.accent
                    symbolSize: 16
                    pixelSize: 14
                }
                Text {
                    objectName: "catalogSubtitle"
                    Layout.fillWidth: true
                    text: catalog.subtitle
                    color: VexaGlassTokens.textMuted
                    font.pixelSize: 11  // 10.5 points
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            VexaAICatalogSyncButton {
                objectName: "catalogSyncButton"
                text: root.texts.syncButton
                isSyncing: catalog.isSyncing
                onClicked: catalog.sync()
            }
        }

        LumoGlassSearchField {
            objectName: "catalogCardSearch"
            Layout.fillWidth: true
            accent: root.accent
            language: LumoStudio.settings.language
            placeholder: root.texts.searchPlaceholder
            text: catalog.searchQuery
            onTextChanged: catalog.searchQuery = text
        }

        VexaFlowLayout {
            objectName: "catalogCardChips"
            Layout.fillWidth: true
            spacing: 6
            lineSpacing: 6
            Accessible.role: Accessible.Grouping
            Accessible.name: root.texts.filterChips
            Repeater {
                model: catalog.filterChips
                VexaAIFilterChip {
                    required property var item
                    chip: item
                    accent: root.accent
                    leftPadding: 9.5
                    rightPadding: 9.5
                    topPadding: 4
                    bottomPadding: 4
                    onChosen: catalog.selectedFilter = item.value
                }
            }
        }

        ListView {
            id: list
            objectName: "catalogCardList"
            visible: count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(240, Math.max(150, contentHeight + 4))
            clip: true
            spacing: 6
            topMargin: 2
            bottomMargin: 2
            boundsBehavior: Flickable.StopAtBounds
            model: catalog.rows
            // Shown whenever the list holds more than it shows.
            ScrollBar.vertical: ScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                Accessible.name: root.texts.title
            }
            delegate: LumoCentralizedCatalogRow {
                required property var item
                required property int index
                width: ListView.view.width - 10
                row: item
                accent: root.accent
                onClicked: catalog.activate(index)
            }
        }
        Text {
            objectName: "catalogCardEmpty"
            visible: list.count === 0
            Layout.fillWidth: true
            topPadding: 10
            bottomPadding: 10
            text: root.texts.emptyList
            color: VexaGlassTokens.textMuted
            font.pixelSize: 12  // 11.5 points
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        VexaAIEndpointPrompt {
            Layout.fillWidth: true
            question: catalog.pendingQuestion
            confirmText: root.texts.switchModel
            cancelText: root.texts.cancel
            onConfirmed: catalog.confirmPendingActivation()
            onCancelled: catalog.cancelPendingActivation()
        }
    }
}
