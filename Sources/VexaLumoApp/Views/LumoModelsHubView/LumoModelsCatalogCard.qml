// The curated catalog card: title and context length, the custom tag field with Pull Tag, the
// running download's progress, the search field and category chips, then the entry cards in
// two columns, or a text when the filter leaves none.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    required property LumoModelsHub hub
    property color accent: VexaGlassTokens.accentViolet

    // A download started: the span of the card, from the tag field to the bottom of the
    // progress block, that the scrolling view should bring into sight.
    signal pullShown(real top, real bottom)

    ColumnLayout {
        id: layout
        width: root.width - 2 * root.padding
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            VexaSymbolHeadline {
                objectName: "catalogTitle"
                symbol: "sparkles.rectangle.stack.fill"
                text: root.hub.texts.catalogTitle
                color: root.accent
                symbolSize: 16
                pixelSize: 15
            }
            Item { Layout.fillWidth: true }
            Text {
                text: root.hub.texts.contextLabel
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 12
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            LumoGlassSegmentedControl {
                objectName: "contextLengths"
                compact: true
                accent: root.accent
                options: root.hub.contextOptions
                selection: root.hub.selectedContextLength
                onSelectionChanged: root.hub.selectedContextLength = selection
                accessibleName: root.hub.texts.contextLabel
            }
        }

        RowLayout {
            id: tagRow
            Layout.fillWidth: true
            spacing: 8
            VexaGlassInputField {
                id: tagField
                objectName: "customTagField"
                cornerRadius: 8.5
                Layout.fillWidth: true
                text: root.hub.customPullTag
                onTextChanged: root.hub.customPullTag = text
                placeholderText: root.hub.texts.customTagPlaceholder
                font.pixelSize: 13
                font.family: LumoGlassControls.monospacedFamily
                Accessible.name: root.hub.texts.customTagPlaceholder
            }
            LumoMCPPrimaryButton {
                objectName: "pullTagButton"
                symbol: "arrow.down.circle.fill"
                text: root.hub.texts.pullTag
                Accessible.name: text
                enabled: root.hub.canPullTag
                onClicked: root.hub.pullCustomTag()
            }
        }

        LumoModelsPullProgressBlock {
            id: pullBlock
            objectName: "pullProgressBlock"
            visible: root.hub.showsPullBlock
            Layout.fillWidth: true
            hub: root.hub
            accent: root.accent
            // Placed from the tag row: the layout moves the block only at its next polish. Its
            // own height settles once its rows are laid out, so a change then asks again.
            function askToBeShown() {
                const top = tagRow.mapToItem(root, 0, 0).y
                root.pullShown(top, top + tagRow.height + layout.spacing + implicitHeight)
            }
            onVisibleChanged: if (visible) askToBeShown()
            onImplicitHeightChanged: if (visible) askToBeShown()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            LumoGlassSearchField {
                objectName: "catalogSearch"
                Layout.fillWidth: true
                Layout.maximumWidth: 260
                compact: true
                accent: root.accent
                language: root.hub.language
                placeholder: root.hub.texts.searchPlaceholder
                text: root.hub.catalogSearchQuery
                onTextChanged: root.hub.catalogSearchQuery = text
            }
            Flickable {
                Layout.fillWidth: true
                implicitHeight: chips.implicitHeight
                contentWidth: chips.implicitWidth
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: chips
                    objectName: "categoryChips"
                    spacing: 6
                    Repeater {
                        model: root.hub.categories
                        LumoCatalogCategoryChip {
                            required property var item
                            category: item
                            accent: root.accent
                            onChosen: root.hub.selectedCategory = item.value
                        }
                    }
                }
            }
        }

        Text {
            objectName: "catalogEmptyText"
            visible: root.hub.catalogCards.count === 0
            Layout.fillWidth: true
            topPadding: 12
            bottomPadding: 12
            text: root.hub.texts.catalogEmpty
            color: VexaGlassTokens.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        GridLayout {
            id: grid
            objectName: "catalogGrid"
            visible: root.hub.catalogCards.count > 0
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 12
            Repeater {
                model: root.hub.catalogCards
                LumoCatalogEntryCard {
                    required property var item
                    card: item
                    hub: root.hub
                    accent: root.accent
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: (grid.width - grid.columnSpacing) / 2
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
    }
}
