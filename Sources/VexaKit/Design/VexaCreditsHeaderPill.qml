// The credits pill of an app's header: a health dot and the available credits ("12.5 cr")
// while signed in, else "Credits", with an alert mark when the wallet needs attention. Its
// tooltip names who is signed in and the first budget warning, or invites to connect. A click
// opens the wallet popover below it; a second click or a click elsewhere closes it.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

AbstractButton {
    id: root

    property var store: VexaCreditsAccountStore
    property color accentColor: VexaGlassTokens.accentViolet
    // A language code; empty follows the interface language.
    property string language
    readonly property alias uiState: pill

    VexaCreditsHeaderPillUIState {
        id: pill
        store: root.store
        language: root.language
    }

    readonly property color borderColor: pill.borderTone === ""
                                         ? VexaGlassTokens.borderSubtle
                                         : Qt.rgba(VexaGlassTokens[pill.borderTone].r,
                                                   VexaGlassTokens[pill.borderTone].g,
                                                   VexaGlassTokens[pill.borderTone].b,
                                                   pill.borderOpacity)

    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 9
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: pill.label
    Accessible.description: pill.tooltip

    // A pill that comes on screen brings a stale account up to date.
    Component.onCompleted: VexaCreditsViews.refreshWhenShown(root.store)
    onClicked: pill.togglePopover()

    // Names the account's e-mail and the gateway's warnings: plain text.
    VexaPlainToolTip {
        objectName: "creditsPillToolTip"
        visible: root.hovered && !pill.isPopoverPresented
        text: pill.tooltip
    }

    background: Rectangle {
        radius: height / 2
        color: VexaGlassTokens.surface2
        border.width: 1
        border.color: root.borderColor
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5
            Rectangle {
                objectName: "creditsPillDot"
                width: 7
                height: 7
                radius: 3.5
                color: VexaGlassTokens[pill.dotTone]
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "creditsPillLabel"
                text: pill.label
                font.pixelSize: 12  // 11.5 points
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
            }
            VexaSymbol {
                objectName: "creditsPillAlert"
                visible: pill.showsAlert
                symbol: "exclamationmark.triangle.fill"
                size: 10
                font.weight: Font.DemiBold
                color: VexaGlassTokens[pill.alertTone]
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // The popover below the pill, kept inside the window; made each time it opens.
    Loader {
        active: pill.isPopoverPresented
        sourceComponent: VexaTitledPopup {
            id: popover
            objectName: "creditsPopover"
            title: panel.title
            parent: root
            x: Math.round((root.width - width) / 2)
            y: root.height + 6
            padding: 0
            margins: 8
            visible: true
            // The pill is the popover's parent: a press on it is no press outside, so its own
            // click closes the popover instead of reopening it.
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            onClosed: pill.isPopoverPresented = false
            focus: true
            background: Rectangle {
                radius: 12
                color: VexaCreditsViews.popoverPlate
            }
            contentItem: Flickable {
                clip: true
                implicitWidth: panel.implicitWidth
                implicitHeight: panel.implicitHeight
                contentWidth: panel.width
                contentHeight: panel.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                    Accessible.name: popover.title
                }
                VexaCreditsWalletPopover {
                    id: panel
                    store: root.store
                    accentColor: root.accentColor
                    language: pill.effectiveLanguage
                    width: implicitWidth
                    height: implicitHeight
                }
            }
        }
    }
}
