// The unified AI settings card's model catalog: title, catalog version and counts, a forced
// update, the search field, the filter chips, the model list (or the empty text), the question
// or notice of the endpoint guard, and the manual endpoint and model fields.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

ColumnLayout {
    id: root

    required property VexaAIUnifiedSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    readonly property var texts: uiState.texts

    objectName: "aiModelCatalogSection"
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 6
                VexaSymbol {
                    symbol: "square.stack.3d.up.fill"
                    size: 14
                    color: VexaGlassTokens.textPrimary
                }
                Text {
                    objectName: "aiCatalogTitle"
                    Layout.fillWidth: true
                    text: root.texts.catalogTitle
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 14  // 13.5 points
                    font.bold: true
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Text {
                objectName: "aiCatalogSubtitle"
                Layout.fillWidth: true
                text: root.uiState.catalogSubtitle
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11  // 10.5 points
                elide: Text.ElideRight
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        VexaAICatalogSyncButton {
            objectName: "aiUpdateCatalogButton"
            text: root.texts.updateCatalog
            isSyncing: root.uiState.isSyncing
            onClicked: root.uiState.updateCatalog()
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: searchRow.implicitHeight + 14
        radius: 9
        color: VexaGlassTokens.surface2
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle

        RowLayout {
            id: searchRow
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 6
            VexaSymbol {
                symbol: "magnifyingglass"
                size: 12
                color: VexaGlassTokens.textMuted
            }
            TextField {
                id: searchField
                objectName: "aiCatalogSearch"
                Layout.fillWidth: true
                text: root.uiState.searchQuery
                placeholderText: root.texts.searchPlaceholder
                padding: 0
                background: null
                color: VexaGlassTokens.textPrimary
                placeholderTextColor: VexaGlassTokens.textMuted
                font.pixelSize: 12
                Accessible.name: placeholderText
                onTextEdited: root.uiState.searchQuery = text
            }
            AbstractButton {
                objectName: "aiCatalogSearchClear"
                visible: root.uiState.searchQuery !== ""
                implicitWidth: clearSymbol.implicitWidth
                implicitHeight: clearSymbol.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: root.texts.clearSearch
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                ToolTip.delay: 600
                hoverEnabled: true
                onClicked: root.uiState.clearSearch()
                contentItem: VexaSymbol {
                    id: clearSymbol
                    symbol: "xmark.circle.fill"
                    size: 12
                    color: VexaGlassTokens.textMuted
                }
            }
        }
    }

    VexaFlowLayout {
        objectName: "aiCatalogChips"
        Layout.fillWidth: true
        spacing: 6
        lineSpacing: 6
        Accessible.role: Accessible.Grouping
        Accessible.name: root.texts.filterChips
        Repeater {
            model: root.uiState.filterChips
            VexaAIFilterChip {
                required property var item
                chip: item
                accent: root.accent
                onChosen: root.uiState.selectedCategory = item.value
            }
        }
    }

    ListView {
        id: list
        objectName: "aiCatalogList"
        visible: count > 0
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(260, Math.max(160, contentHeight + 4))
        clip: true
        spacing: 6
        topMargin: 2
        bottomMargin: 2
        boundsBehavior: Flickable.StopAtBounds
        model: root.uiState.rows
        // Shown whenever the list holds more than it shows.
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            Accessible.name: root.texts.catalogTitle
        }
        delegate: VexaAIModelRowView {
            required property var item
            required property int index
            width: ListView.view.width - 10
            row: item
            accent: root.accent
            onClicked: root.uiState.applyRow(index)
        }
    }
    Text {
        objectName: "aiCatalogEmpty"
        visible: list.count === 0
        Layout.fillWidth: true
        topPadding: 12
        bottomPadding: 12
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
        notice: root.uiState.endpointNotice
        question: root.uiState.pendingQuestion
        confirmText: root.texts.switchModel
        cancelText: root.texts.cancel
        onConfirmed: root.uiState.confirmPendingRow()
        onCancelled: root.uiState.cancelPendingRow()
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: VexaGlassTokens.borderSubtle
    }

    ColumnLayout {
        id: manual
        Layout.fillWidth: true
        spacing: 8
        readonly property real labelWidth: Math.max(72, endpointLabel.implicitWidth,
                                                     modelLabel.implicitWidth)

        Text {
            text: root.texts.manualTitle
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 11
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                id: endpointLabel
                Layout.preferredWidth: manual.labelWidth
                text: root.texts.endpointLabel
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 12  // 11.5 points
                font.weight: Font.Medium
                textFormat: Text.PlainText
            }
            VexaGlassInputField {
                objectName: "aiManualEndpoint"
                Layout.fillWidth: true
                text: root.uiState.endpointURL
                placeholderText: root.uiState.endpointPlaceholder
                font.family: "monospace"
                font.pixelSize: 12
                cornerRadius: 8
                horizontalPadding: 9
                verticalPadding: 6
                Accessible.name: root.texts.endpointLabel
                onTextEdited: root.uiState.editEndpoint(text)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                id: modelLabel
                Layout.preferredWidth: manual.labelWidth
                text: root.texts.modelLabel
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 12
                font.weight: Font.Medium
                textFormat: Text.PlainText
            }
            VexaGlassInputField {
                objectName: "aiManualModel"
                Layout.fillWidth: true
                text: root.uiState.model
                placeholderText: root.uiState.modelPlaceholder
                font.family: "monospace"
                font.pixelSize: 12
                cornerRadius: 8
                horizontalPadding: 9
                verticalPadding: 6
                Accessible.name: root.texts.modelLabel
                onTextEdited: root.uiState.editModel(text)
            }
        }
    }
}
