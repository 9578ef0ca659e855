// A fenced code block of an answer: a dark card with the language and a copy button on top and
// the code below, in monospace, never wrapped (long lines scroll sideways).
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

Item {
    id: root

    required property LumoMessageRowState rowState
    property string languageLabel
    property string code
    property string language: "en"

    implicitHeight: header.height + codeArea.height

    LumoCodeBlockState {
        id: codeState
        language: root.language
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.rowState.codeCardFill
    }

    // The header's fill over the card's: rounded on top only.
    Item {
        id: header
        width: parent.width
        height: headerRow.implicitHeight + 12
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 10
            radius: 10
            color: root.rowState.codeHeaderFill
        }
        Text {
            id: languageText
            objectName: "codeLanguage"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - copyButton.width - 30)
            text: root.languageLabel
            color: VexaGlassTokens.textMuted
            font.pixelSize: 11  // 10.5 points, semibold
            font.weight: Font.DemiBold
            font.family: root.rowState.monospacedFamily
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AbstractButton {
            id: copyButton
            objectName: "codeCopyButton"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: headerRow.implicitWidth
            implicitHeight: headerRow.implicitHeight
            text: codeState.copyTitle
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: codeState.copy(root.code)

            contentItem: Row {
                id: headerRow
                spacing: 4
                VexaSymbol {
                    symbol: codeState.copySymbol
                    size: 11
                    color: codeState.copied ? VexaGlassTokens.success : VexaGlassTokens.textSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "codeCopyLabel"
                    text: copyButton.text
                    color: codeState.copied ? VexaGlassTokens.success : VexaGlassTokens.textSecondary
                    font.pixelSize: 11  // 10.5 points, medium
                    font.weight: Font.Medium
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            background: Rectangle {
                color: "transparent"
                radius: 4
                border.width: copyButton.visualFocus ? 1 : 0
                border.color: VexaGlassTokens.borderStrong
            }
        }
    }

    Flickable {
        id: codeArea
        objectName: "codeArea"
        y: header.height
        width: parent.width
        height: codeText.implicitHeight + (horizontalBar.visible ? horizontalBar.height : 0)
        contentWidth: Math.max(width, codeText.implicitWidth)
        contentHeight: codeText.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar {
            id: horizontalBar
            Accessible.name: root.languageLabel
            policy: ScrollBar.AlwaysOn
            visible: codeArea.contentWidth > codeArea.width
        }

        TextEdit {
            id: codeText
            objectName: "codeText"
            padding: 10
            text: root.code
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.NoWrap
            color: root.rowState.codeText
            selectionColor: VexaGlassTokens.borderStrong
            font.pixelSize: 12
            font.family: root.rowState.monospacedFamily
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }
}
