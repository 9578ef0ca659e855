// The feedback button: opens the maker's web feedback form for the app in the browser. Two
// looks: "compactIcon", the symbol alone on a small capsule for headers, and "labeledPill", the
// symbol with "Send Feedback & Ideas" in the glass style for cards. Both carry the same tooltip.
// When no browser opens the form, openFailed hands its owner the text to show.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

AbstractButton {
    id: root

    property string appName
    // "bug", "feature", "new_app" or "general".
    property string kind: "feature"
    // A language code; empty follows the app's language.
    property string language
    property string style: "compactIcon"
    // Empty: the feedback service's own address.
    property string baseURL

    readonly property bool isCompact: style !== "labeledPill"

    // The message names the form's address, to copy into a browser by hand.
    signal openFailed(string message)

    VexaFeedbackButtonModel {
        id: model
        appName: root.appName
        kind: root.kind
        language: root.language
        baseURL: root.baseURL
        onOpenFailed: message => root.openFailed(message)
    }

    implicitWidth: isCompact ? compact.implicitWidth : pill.implicitWidth
    implicitHeight: isCompact ? compact.implicitHeight : pill.implicitHeight
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: isCompact ? model.toolTip : model.label
    Accessible.description: model.toolTip
    ToolTip.visible: hovered
    ToolTip.text: model.toolTip
    ToolTip.delay: 600
    onClicked: model.open()

    background: null
    contentItem: Item {
        Rectangle {
            id: compact
            objectName: "feedbackCompactCapsule"
            visible: root.isCompact
            implicitWidth: compactSymbol.implicitWidth + 13
            implicitHeight: compactSymbol.implicitHeight + 6
            radius: height / 2
            color: VexaGlassTokens.surface2
            border.width: 1
            border.color: VexaGlassTokens.borderSubtle
            opacity: root.pressed ? 0.75 : 1

            VexaSymbol {
                id: compactSymbol
                anchors.centerIn: parent
                symbol: "bubble.left.and.exclamationmark.bubble.right"
                size: 10
                font.weight: Font.DemiBold
                color: root.hovered ? VexaGlassTokens.textPrimary : VexaGlassTokens.textSecondary
            }
        }
        // The glass button's look, drawn here so that the one button names itself.
        Rectangle {
            id: pill
            objectName: "feedbackPill"
            visible: !root.isCompact
            implicitWidth: pillRow.implicitWidth + 18
            implicitHeight: pillRow.implicitHeight + 10
            radius: 8
            color: VexaGlassTokens.surface2
            border.width: 1
            border.color: VexaGlassTokens.borderSubtle
            opacity: root.pressed ? 0.78 : 1

            Row {
                id: pillRow
                anchors.centerIn: parent
                spacing: 6
                VexaSymbol {
                    symbol: "bubble.left.and.exclamationmark.bubble.right"
                    size: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "feedbackPillLabel"
                    text: model.label
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: VexaGlassTokens.textPrimary
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
