// The row above the chat: provider and model menus, the retrieval collections of the current
// chat as toggles, the prompt-template popover and the Markdown export. It keeps no state: each
// control calls one view-model operation or toggles the template picker's flag.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root

    required property LumoChatWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: row.implicitHeight + 18
    color: Qt.rgba(0, 0, 0, 0.11)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 8

        LumoGlassDropdownButton {
            id: providerButton
            objectName: "providerMenuButton"
            title: root.workspace.providerTitle
            symbolName: root.workspace.providerSymbol
            accent: root.accent

            Instantiator {
                id: providerItems
                model: root.workspace.providerMenuRows
                delegate: MenuItem {
                    required property var modelData
                    objectName: "providerMenuItem-" + modelData.value
                    text: modelData.label
                    Accessible.name: text
                    contentItem: RowLayout {
                        spacing: 8
                        Text {
                            text: modelData.label
                            font.pixelSize: 13
                            color: VexaGlassTokens.textPrimary
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                        }
                        VexaSymbol {
                            visible: modelData.isSelected
                            symbol: "checkmark"
                            size: 13
                            color: VexaGlassTokens.textPrimary
                        }
                    }
                    onTriggered: LumoStudio.models.selectProvider(modelData.value)
                }
                onObjectAdded: (index, object) =>
                    providerButton.insertMadeItem(providerItems, index, object, null)
                onObjectRemoved: (index, object) => providerButton.takeMadeItem(object)
            }
        }

        LumoGlassDropdownButton {
            id: modelButton
            objectName: "modelMenuButton"
            title: root.workspace.modelTitle
            statusDotColor: root.workspace.modelStatusTone === "success"
                            ? VexaGlassTokens.success
                            : root.workspace.modelStatusTone === "accent"
                              ? root.accent : VexaGlassTokens.warning
            isMonospaced: true
            maxLabelWidth: 195
            accent: root.accent

            Instantiator {
                id: modelItems
                model: root.workspace.modelMenuRows
                delegate: LumoModelMenuRow {
                    required property var modelData
                    required property int index
                    objectName: (modelData.isHeader ? "modelMenuHeader-" : "modelMenuItem-")
                                + index
                    text: modelData.label
                    isHeader: modelData.isHeader
                    onTriggered: if (!modelData.isHeader)
                                     LumoStudio.models.selectModel(modelData.value)
                }
                onObjectAdded: (index, object) =>
                    modelButton.insertMadeItem(modelItems, index, object, null)
                onObjectRemoved: (index, object) => modelButton.takeMadeItem(object)
            }
        }

        // The collections of the current chat, switched on and off; the only part that gives
        // way when the window is narrow. Straight in this row, not in a layout of their own: the
        // chips come after the strip is laid out (the tab is built between frames), and a layout
        // inside another missed the scroller's new height and kept it 2 pixels high.
        Rectangle {
            visible: root.workspace.collectionChips.length > 0
            implicitWidth: 1
            implicitHeight: 18
            color: VexaGlassTokens.borderSubtle
        }
        Flickable {
            objectName: "collectionChipScroller"
            visible: root.workspace.collectionChips.length > 0
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            implicitHeight: chipRow.implicitHeight + 2
            contentWidth: chipRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: chipRow
                y: 1
                spacing: 6
                Repeater {
                    model: root.workspace.collectionChips
                    delegate: AbstractButton {
                        id: chip
                        required property var modelData
                        required property int index
                        objectName: "collectionChip-" + index
                        text: modelData.name
                        checkable: false
                        checked: modelData.isActive
                        leftPadding: 8.5
                        rightPadding: 8.5
                        topPadding: 4
                        bottomPadding: 4
                        Accessible.role: Accessible.CheckBox
                        Accessible.checkable: true
                        Accessible.checked: modelData.isActive
                        Accessible.name: text
                        contentItem: Row {
                            spacing: 4
                            VexaSymbol {
                                symbol: chip.modelData.isActive ? "checkmark.circle.fill"
                                                                : "books.vertical"
                                size: 10
                                font.weight: Font.DemiBold
                                color: chip.modelData.isActive ? "white"
                                                               : VexaGlassTokens.textSecondary
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: chip.modelData.name
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                color: chip.modelData.isActive ? "white"
                                                               : VexaGlassTokens.textSecondary
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: chip.modelData.isActive
                                   ? LumoGlassControls.tinted(root.accent, 0.34)
                                   : VexaGlassTokens.surface1
                            border.width: 1
                            border.color: chip.modelData.isActive
                                          ? LumoGlassControls.tinted(root.accent, 0.8)
                                          : VexaGlassTokens.borderSubtle
                        }
                        onClicked: LumoStudio.conversations
                                   .toggleRAGCollectionForCurrentChat(modelData.id)
                    }
                }
            }
        }
        Item {
            visible: root.workspace.collectionChips.length === 0
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }

        RowLayout {
            spacing: 6

            VexaGlassButton {
                id: templatesButton
                objectName: "templatesButton"
                text: root.workspace.templatesTitle
                isActive: LumoStudio.isTemplatePickerFocused
                contentItem: Row {
                    spacing: 5
                    VexaSymbol {
                        symbol: "wand.and.stars"
                        size: 11
                        color: root.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: templatesButton.text
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: VexaGlassTokens.textPrimary
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onClicked: LumoStudio.isTemplatePickerFocused = !LumoStudio.isTemplatePickerFocused

                // Made at the first opening; from then on it follows the flag itself. The slot
                // is switched on by a latch: a binding on a flag that the load sets (`made`)
                // fed the load back into `active` and looped.
                Binding {
                    target: templatesSlot
                    property: "active"
                    value: true
                    when: LumoStudio.isTemplatePickerFocused
                    restoreMode: Binding.RestoreNone
                }
                Loader {
                    id: templatesSlot
                    active: false
                    sourceComponent: LumoPromptTemplatesPopover {
                        objectName: "promptTemplatesPopover"
                        parent: templatesButton
                        y: templatesButton.height
                        accent: root.accent
                        // A press on the button itself is its toggle, not a press outside.
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        onTemplateApplied: root.templateApplied()
                    }
                }
            }

            VexaGlassButton {
                objectName: "exportButton"
                symbol: "square.and.arrow.up"
                helpText: root.workspace.exportToolTip
                onClicked: exportDialog.start()
            }
        }
    }

    signal templateApplied()

    LumoMarkdownExportSlot {
        id: exportDialog
        host: root
        title: root.workspace.exportDialogTitle
    }
}
