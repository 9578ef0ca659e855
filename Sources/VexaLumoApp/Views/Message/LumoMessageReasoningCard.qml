// The folded trace of a model's reasoning: a header button (chevron, title, length) that opens
// and closes a scroll area of at most 200 points holding the reasoning as written.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

Rectangle {
    id: root

    required property LumoMessageRowState rowState
    property string reasoning
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: rowState.reasoningFill
    border.width: 1
    border.color: LumoGlassControls.tinted(accent, 0.28)

    Column {
        id: column
        x: 10
        y: 10
        width: root.width - 20
        spacing: 6

        AbstractButton {
            id: toggle
            objectName: "reasoningToggle"
            width: parent.width
            implicitHeight: header.implicitHeight
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: root.rowState.reasoningTitle + ", " + root.rowState.reasoningLengthText
            Accessible.checkable: true
            Accessible.checked: root.rowState.isReasoningExpanded
            onClicked: root.rowState.toggleReasoning()

            contentItem: Item {
                id: header
                implicitHeight: Math.max(title.implicitHeight, length.implicitHeight)
                Row {
                    spacing: 6
                    anchors.verticalCenter: parent.verticalCenter
                    VexaSymbol {
                        objectName: "reasoningChevron"
                        symbol: root.rowState.reasoningChevron
                        size: 11  // 10-point bold
                        font.weight: Font.Bold
                        color: root.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    VexaSymbol {
                        symbol: "sparkles"
                        size: 12
                        color: root.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        id: title
                        objectName: "reasoningTitle"
                        text: root.rowState.reasoningTitle
                        color: root.accent
                        font.pixelSize: 12  // 11.5 points, semibold
                        font.weight: Font.DemiBold
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Text {
                    id: length
                    objectName: "reasoningLength"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.rowState.reasoningLengthText
                    color: VexaGlassTokens.textMuted
                    font.pixelSize: 10
                    font.family: root.rowState.monospacedFamily
                    textFormat: Text.PlainText
                }
            }
            background: Rectangle {
                color: "transparent"
                radius: 4
                border.width: toggle.visualFocus ? 1 : 0
                border.color: VexaGlassTokens.borderStrong
            }
        }

        Item {
            id: traceArea
            objectName: "reasoningTrace"
            width: parent.width
            // 4 points of padding above the scroll area.
            readonly property real openHeight: Math.min(trace.implicitHeight, 200) + 4
            height: root.rowState.isReasoningExpanded ? openHeight : 0
            visible: height > 0
            clip: true
            Behavior on height {
                NumberAnimation { duration: 160; easing.type: Easing.InOutQuad }
            }

            Flickable {
                id: flick
                y: 4
                width: parent.width
                height: Math.min(trace.implicitHeight, 200)
                contentWidth: width
                contentHeight: trace.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                    visible: flick.contentHeight > flick.height
                    Accessible.name: root.rowState.reasoningTitle
                }

                TextEdit {
                    id: trace
                    objectName: "reasoningText"
                    width: flick.width - 10
                    text: root.reasoning
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    color: VexaGlassTokens.textSecondary
                    selectionColor: LumoGlassControls.tinted(root.accent, 0.5)
                    font.pixelSize: 12
                    font.family: root.rowState.monospacedFamily
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
