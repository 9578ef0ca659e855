// The studio's top strip where a title bar would be: brand, title and the version badge (which
// opens the version-and-logs sheet) with the feedback button on the leading side, the five
// workspace tabs in the middle, and the gateway pill (only while the gateway runs), Quick Ask and
// settings on the trailing side. It changes only view-model state.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaUnifiedHeaderBar {
    id: root
    property color accent: VexaGlassTokens.accentViolet

    minHeight: 52
    trailingPadding: 16
    verticalPadding: 8
    backgroundColor: Qt.rgba(0, 0, 0, 0.2)

    LumoStudioChrome {
        id: chrome
        settings: LumoStudio.settings
        gateway: LumoStudio.gateway
        models: LumoStudio.models
        vault: LumoStudio.vault
        conversations: LumoStudio.conversations
    }

    RowLayout {
        id: bar
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        // The tabs stand at the bar's centre while there is room, so that they stay put when the
        // gateway pill comes and goes; the spacers on either side take what is left, at least
        // 10 each.
        readonly property real tabsLeadingGap: Math.max(
            10, Math.min(bar.width / 2 - tabs.implicitWidth / 2 - identity.implicitWidth
                             - 2 * bar.spacing,
                         bar.width - identity.implicitWidth - tabs.implicitWidth
                             - controls.implicitWidth - 4 * bar.spacing - 10))

        RowLayout {
            id: identity
            objectName: "identityGroup"
            spacing: 8
            Layout.alignment: Qt.AlignVCenter

            VexaBrandMark {
                size: 22
                style: "currentApp"
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Text {
                text: "VexaLumo"
                font.pixelSize: 15
                font.bold: true
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                maximumLineCount: 1
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            VexaVersionBadgeButton {
                objectName: "headerVersionBadge"
                appName: "VexaLumo"
                logger: LumoStudio.appLogger
                palette: "deepViolet"
                language: LumoStudio.settings.language
                showBuild: false
                showFeedbackButton: true
                onFeedbackOpenFailed: message => LumoStudio.showToast(message, true)
                Layout.alignment: Qt.AlignVCenter
                // At its ideal size, never compressed.
                Layout.minimumWidth: implicitWidth
            }
        }

        Item {
            Layout.minimumWidth: 10
            Layout.preferredWidth: bar.tabsLeadingGap
            Layout.maximumWidth: bar.tabsLeadingGap
        }

        LumoGlassSegmentedControl {
            id: tabs
            objectName: "workspaceTabs"
            options: chrome.tabOptions
            accent: root.accent
            accessibleName: chrome.tabsAccessibleName
            Layout.alignment: Qt.AlignVCenter
            onSelectionChanged: {
                if (selection !== undefined && selection !== LumoStudio.selectedTab)
                    LumoStudio.selectedTab = selection
            }
            // A click writes `selection`; this keeps it following the view model afterwards.
            Binding on selection {
                value: LumoStudio.selectedTab
            }
        }

        Item { Layout.fillWidth: true; Layout.minimumWidth: 10 }

        RowLayout {
            id: controls
            objectName: "controlGroup"
            spacing: 7
            Layout.alignment: Qt.AlignVCenter

            AbstractButton {
                id: gatewayPill
                objectName: "gatewayPill"
                visible: chrome.isGatewayRunning
                implicitWidth: pill.implicitWidth
                implicitHeight: pill.implicitHeight
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: chrome.gatewayPillToolTip
                ToolTip.visible: hovered
                ToolTip.text: chrome.gatewayPillToolTip
                ToolTip.delay: 600
                onClicked: LumoStudio.selectedTab = LumoStudio.McpAndGateway

                contentItem: LumoStatusPill {
                    id: pill
                    text: chrome.gatewayPortText
                    color: VexaGlassTokens.success
                    showDot: true
                    isMonospaced: true
                }
                background: null
            }

            VexaCreditsHeaderPill {
                objectName: "creditsPill"
                accentColor: root.accent
                language: LumoStudio.settings.language
            }

            VexaGlassButton {
                id: quickAsk
                objectName: "quickAskButton"
                text: chrome.quickAskTitle
                symbol: "bolt.fill"
                helpText: chrome.quickAskToolTip
                Accessible.name: chrome.quickAskTitle
                font.pixelSize: 12
                font.weight: Font.DemiBold
                onClicked: LumoStudio.toggleQuickAskRequested()
            }

            VexaGlassButton {
                objectName: "settingsButton"
                symbol: "gearshape.fill"
                helpText: chrome.settingsToolTip
                onClicked: LumoStudio.isSettingsPresented = true
            }
        }
    }
}
