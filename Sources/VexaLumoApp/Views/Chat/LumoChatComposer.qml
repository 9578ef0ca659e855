// The input band under the chat: the attached collections (and an indexing run's progress) as
// chips, the attach button, the multi-line field bound to the view model's composer text, the
// key hint and Send, which becomes Stop while an answer streams. It owns no state.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root

    required property LumoChatWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet
    readonly property bool isFocused: field.activeFocus

    // For the template actions: the field's text was just replaced, which puts the caret at
    // its start; the user goes on typing after what the template filled in.
    function focusFieldAtEnd() {
        field.forceActiveFocus()
        field.cursorPosition = field.length
    }

    implicitHeight: card.implicitHeight + 24
    color: Qt.rgba(0, 0, 0, 0.14)

    FontMetrics {
        id: fontMetrics
        font: field.font
    }

    // Control-Return is the Send button's key while it is on screen and enabled.
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: sendButton.visible && sendButton.enabled
        onActivated: root.workspace.send()
    }

    Rectangle {
        id: card
        objectName: "composerCard"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        implicitHeight: cardColumn.implicitHeight + 20
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.26)
        border.width: root.isFocused ? 1.25 : 1
        border.color: root.isFocused ? LumoGlassControls.tinted(root.accent, 0.75)
                                     : VexaGlassTokens.borderSubtle
        Behavior on border.color { ColorAnimation { duration: 140; easing.type: Easing.OutQuad } }

        // The focus glow: a soft halo of the accent just outside the card.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            z: -1
            radius: parent.radius + 4
            color: "transparent"
            border.width: 4
            border.color: root.isFocused ? LumoGlassControls.tinted(root.accent, 0.18)
                                         : "transparent"
            Behavior on border.color {
                ColorAnimation { duration: 140; easing.type: Easing.OutQuad }
            }
        }

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 8

            Flickable {
                id: chipRow
                objectName: "composerChipRow"
                visible: root.workspace.showsChipRow
                Layout.fillWidth: true
                implicitHeight: chips.implicitHeight
                contentWidth: chips.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Row {
                    id: chips
                    spacing: 6

                    Rectangle {
                        objectName: "indexingChip"
                        visible: root.workspace.indexingText !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: progressRow.implicitWidth + 16
                        implicitHeight: progressRow.implicitHeight + 7
                        width: implicitWidth
                        height: implicitHeight
                        radius: height / 2
                        color: LumoGlassControls.tinted(root.accent, 0.18)
                        border.width: 1
                        border.color: LumoGlassControls.tinted(root.accent, 0.45)
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: root.workspace.indexingText

                        Row {
                            id: progressRow
                            anchors.centerIn: parent
                            spacing: 6
                            LumoAccentSpinner {
                                objectName: "indexingSpinner"
                                accent: root.accent
                                running: parent.visible
                                implicitWidth: 12
                                implicitHeight: 12
                                anchors.verticalCenter: parent.verticalCenter
                                Accessible.ignored: true
                            }
                            Text {
                                objectName: "indexingText"
                                text: root.workspace.indexingText
                                font.family: LumoGlassControls.monospacedFamily
                                font.pixelSize: 11  // 10.5 points, rounded to whole pixels
                                font.weight: Font.DemiBold
                                color: root.accent
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }

                    Repeater {
                        model: root.workspace.attachedCollections
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            required property int index
                            objectName: "attachedChip-" + index
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            implicitWidth: chipContent.implicitWidth + 17
                            implicitHeight: chipContent.implicitHeight + 7
                            width: implicitWidth
                            height: implicitHeight
                            radius: height / 2
                            color: LumoGlassControls.tinted(root.accent, 0.18)
                            border.width: 1
                            border.color: LumoGlassControls.tinted(root.accent, 0.45)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.name

                            Row {
                                id: chipContent
                                anchors.centerIn: parent
                                spacing: 5
                                VexaSymbol {
                                    symbol: "books.vertical.fill"
                                    size: 9.5
                                    color: root.accent
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    objectName: "attachedChipName"
                                    text: chip.modelData.name
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    color: VexaGlassTokens.textPrimary
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                AbstractButton {
                                    objectName: "detachChip-" + chip.index
                                    padding: 2
                                    anchors.verticalCenter: parent.verticalCenter
                                    hoverEnabled: true
                                    contentItem: VexaSymbol {
                                        symbol: "xmark"
                                        size: 8.5
                                        font.weight: Font.Bold
                                        color: VexaGlassTokens.textMuted
                                    }
                                    background: null
                                    Accessible.role: Accessible.Button
                                    Accessible.name: root.workspace.detachToolTip + ": "
                                                     + chip.modelData.name
                                    ToolTip.visible: hovered
                                    ToolTip.text: root.workspace.detachToolTip
                                    ToolTip.delay: 600
                                    onClicked: LumoStudio.conversations
                                               .toggleRAGCollectionForCurrentChat(chip.modelData.id)
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                objectName: "composerInputRow"
                Layout.fillWidth: true
                spacing: 10

                AbstractButton {
                    id: attachButton
                    objectName: "composerAttach"
                    focusPolicy: Qt.TabFocus  // a click leaves the field focused
                    Layout.alignment: Qt.AlignBottom
                    implicitWidth: 30
                    implicitHeight: 30
                    enabled: root.workspace.canAttach
                    opacity: enabled ? 1 : 0.45
                    hoverEnabled: true
                    contentItem: VexaSymbol {
                        symbol: "plus"
                        size: 13
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: VexaGlassTokens.textPrimary
                    }
                    background: Rectangle {
                        radius: width / 2
                        color: VexaGlassTokens.surface2
                        border.width: 1
                        border.color: VexaGlassTokens.borderSubtle
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: root.workspace.attachToolTip
                    ToolTip.visible: hovered
                    ToolTip.text: root.workspace.attachToolTip
                    ToolTip.delay: 600
                    onClicked: LumoStudio.vault.openFilePickerToAttachInChat()
                }

                ScrollView {
                    id: fieldScroller
                    objectName: "composerFieldScroller"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    // One to six lines, scrolling inside beyond that.
                    readonly property real lineHeight: fontMetrics.lineSpacing
                    Layout.preferredHeight: Math.min(field.implicitHeight,
                                                     lineHeight * 6 + field.topPadding
                                                     + field.bottomPadding)
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    Binding {
                        target: fieldScroller.ScrollBar.vertical.Accessible
                        property: "name"
                        value: field.Accessible.name
                    }

                    TextArea {
                        id: field
                        objectName: "composerField"
                        text: LumoStudio.chat.composerText
                        textFormat: TextEdit.PlainText
                        placeholderText: root.workspace.placeholder
                        placeholderTextColor: VexaGlassTokens.textMuted
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 14  // 13.5 points, rounded to whole pixels
                        color: VexaGlassTokens.textPrimary
                        selectionColor: LumoGlassControls.tinted(root.accent, 0.45)
                        selectedTextColor: VexaGlassTokens.textPrimary
                        leftPadding: 0
                        rightPadding: 0
                        topPadding: 6
                        bottomPadding: 6
                        background: null
                        Accessible.role: Accessible.EditableText
                        Accessible.name: root.workspace.placeholder
                        onTextChanged: {
                            if (text !== LumoStudio.chat.composerText)
                                LumoStudio.chat.composerText = text
                        }
                        Keys.onPressed: (event) => {
                            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                                return
                            switch (root.workspace.returnKeyAction(event.modifiers)) {
                            case LumoChatWorkspace.Send:
                                root.workspace.send()
                                event.accepted = true
                                break
                            case LumoChatWorkspace.Ignore:
                                event.accepted = true
                                break
                            case LumoChatWorkspace.InsertNewLine:
                                field.insert(field.cursorPosition, "\n")
                                event.accepted = true
                                break
                            default:
                                event.accepted = false
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignBottom
                    Layout.preferredHeight: 30
                    spacing: 8

                    Rectangle {
                        id: hint
                        objectName: "composerKeyHint"
                        visible: !root.workspace.isStreaming
                        Layout.alignment: Qt.AlignVCenter
                        implicitWidth: hintText.implicitWidth + 10
                        implicitHeight: hintText.implicitHeight + 5
                        radius: 5
                        color: VexaGlassTokens.surface1
                        Accessible.role: Accessible.StaticText
                        Accessible.name: root.workspace.keyHintToolTip
                        Text {
                            id: hintText
                            anchors.centerIn: parent
                            text: root.workspace.keyHint
                            font.family: LumoGlassControls.monospacedFamily
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            color: VexaGlassTokens.textMuted
                            textFormat: Text.PlainText
                        }
                        HoverHandler { id: hintHover }
                        ToolTip.visible: hintHover.hovered
                        ToolTip.text: root.workspace.keyHintToolTip
                        ToolTip.delay: 600
                    }

                    AbstractButton {
                        id: stopButton
                        objectName: "composerStop"
                        focusPolicy: Qt.TabFocus  // a click leaves the field focused
                        visible: root.workspace.isStreaming
                        Layout.alignment: Qt.AlignVCenter
                        implicitHeight: 30
                        leftPadding: 12
                        rightPadding: 12
                        text: root.workspace.stopTitle
                        contentItem: Row {
                            spacing: 5
                            VexaSymbol {
                                symbol: "stop.fill"
                                size: 10.5
                                font.weight: Font.Bold
                                color: "white"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: stopButton.text
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: "white"
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: LumoGlassControls.tinted(VexaGlassTokens.danger, 0.85)
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        onClicked: LumoStudio.chat.stopStreaming()
                    }

                    AbstractButton {
                        id: sendButton
                        objectName: "composerSend"
                        focusPolicy: Qt.TabFocus  // a click leaves the field focused
                        visible: !root.workspace.isStreaming
                        enabled: root.workspace.hasText
                        Layout.alignment: Qt.AlignVCenter
                        implicitWidth: 30
                        implicitHeight: 30
                        hoverEnabled: true
                        contentItem: VexaSymbol {
                            symbol: "arrow.up"
                            size: 13
                            font.weight: Font.Bold
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: sendButton.enabled ? Qt.rgba(0, 0, 0, 0.92)
                                                      : VexaGlassTokens.textMuted
                        }
                        background: Rectangle {
                            radius: width / 2
                            color: sendButton.enabled ? Qt.rgba(1, 1, 1, 0.95)
                                                      : VexaGlassTokens.surface2
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: root.workspace.sendToolTip
                        ToolTip.visible: hovered
                        ToolTip.text: root.workspace.sendToolTip
                        ToolTip.delay: 600
                        onClicked: root.workspace.send()
                    }
                }
            }
        }
    }
}
