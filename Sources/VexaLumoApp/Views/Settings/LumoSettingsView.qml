// The settings sheet: a header that stays at the top (brand mark, title, version line, close
// button, tab bar), a hairline, and the chosen tab's body, which scrolls. Its state object is
// made with the sheet, so each showing starts on the providers tab with no typed keys.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root
    objectName: "LumoSettingsView"
    property color accent: VexaGlassTokens.accentViolet
    // Without it the header has no close button.
    property bool showsClose: true
    // The shown tab's raw value; starts on "providers".
    property alias selectedTab: sheetState.selectedTab
    signal close()

    readonly property string language: LumoStudio.settings.language
    readonly property var creditsStore: VexaCreditsAccountStore
    // The header's title, which also names the sheet that holds the view.
    readonly property string title: LumoGlassControls.text("VexaLumo Settings",
                                                           "VexaLumo Ayarları", language)

    LumoSettingsUIState {
        id: sheetState
        settings: LumoStudio.settings
        models: LumoStudio.models
        creditsSignedIn: !!(root.creditsStore && root.creditsStore.isSignedIn)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "settingsHeader"
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 28
            color: Qt.rgba(0, 0, 0, 0.2)

            ColumnLayout {
                id: header
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.topMargin: 14
                anchors.bottomMargin: 14
                spacing: 12

                RowLayout {
                    spacing: 10
                    Layout.fillWidth: true

                    VexaBrandMark {
                        size: 24
                        style: "currentApp"
                        implicitWidth: 24
                        implicitHeight: 24
                    }
                    ColumnLayout {
                        spacing: 1
                        Text {
                            objectName: "settingsTitle"
                            text: root.title
                            color: "white"
                            font.pixelSize: 16  // 15.5 points, bold
                            font.bold: true
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            objectName: "settingsVersionLine"
                            text: "VexaLumo " + VexaVersion.detailedDisplay + " · Reva Radide Divuz"
                            color: VexaGlassTokens.textMuted
                            font.pixelSize: 11  // 10.5 points
                            font.family: LumoGlassControls.monospacedFamily
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        objectName: "settingsCloseButton"
                        visible: root.showsClose
                        hoverEnabled: true
                        padding: 2
                        Accessible.role: Accessible.Button
                        Accessible.name: LumoGlassControls.text("Close", "Kapat", root.language)
                        ToolTip.visible: hovered
                        ToolTip.text: Accessible.name
                        ToolTip.delay: 600
                        contentItem: VexaSymbol {
                            symbol: "xmark.circle.fill"
                            size: 19
                            color: parent.hovered ? VexaGlassTokens.textPrimary
                                                  : VexaGlassTokens.textSecondary
                        }
                        background: null
                        onClicked: root.close()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    LumoGlassSegmentedControl {
                        objectName: "settingsTabs"
                        compact: true
                        accent: root.accent
                        options: sheetState.tabOptions
                        selection: sheetState.selectedTab
                        onSelectionChanged: sheetState.selectedTab = selection
                        accessibleName: LumoGlassControls.text("Settings sections",
                                                               "Ayar bölümleri", root.language)
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: VexaGlassTokens.borderSubtle
        }
        // A tab left is dropped with its scroll position (the one-element model makes a new
        // body per tab); the typed keys live in the state object.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Repeater {
                model: [sheetState.selectedTab]
                delegate: Loader {
                    required property string modelData
                    objectName: "settingsTabBody"
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    sourceComponent: modelData === "versionAndLogs" ? versionBody : scrollingBody
                }
            }
        }
    }

    Component {
        id: scrollingBody
        ScrollView {
            id: scroll
            objectName: "settingsScroll"
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            Binding {
                target: scroll.ScrollBar.vertical.Accessible
                property: "name"
                value: root.title
            }

            ColumnLayout {
                width: scroll.availableWidth - 40
                x: 20
                y: 20
                spacing: sheetState.selectedTab === "providers" ? 14 : 16

                Loader {
                    Layout.fillWidth: true
                    active: sheetState.selectedTab === "providers"
                    visible: active
                    sourceComponent: LumoSharedCreditsWalletCard {
                        creditsStore: root.creditsStore
                        accent: root.accent
                    }
                }
                Loader {
                    Layout.fillWidth: true
                    active: sheetState.selectedTab === "providers"
                    visible: active
                    sourceComponent: LumoProvidersKeychainCard {
                        uiState: sheetState
                        accent: root.accent
                        language: root.language
                    }
                }
                Loader {
                    Layout.fillWidth: true
                    active: sheetState.selectedTab === "providers"
                    visible: active
                    sourceComponent: LumoCentralizedCatalogCard {
                        accent: root.accent
                    }
                }
                Loader {
                    Layout.fillWidth: true
                    active: sheetState.selectedTab === "inferenceAndRAG"
                    visible: active
                    sourceComponent: LumoInferenceParametersCard {
                        uiState: sheetState
                        accent: root.accent
                        language: root.language
                    }
                }
                Loader {
                    Layout.fillWidth: true
                    active: sheetState.selectedTab === "inferenceAndRAG"
                    visible: active
                    sourceComponent: LumoRagDefaultsCard {
                        uiState: sheetState
                        accent: root.accent
                        language: root.language
                    }
                }
                Loader {
                    Layout.fillWidth: true
                    active: sheetState.selectedTab === "generalAndDesktop"
                    visible: active
                    sourceComponent: LumoAppBehaviorAndLanguageCard {
                        uiState: sheetState
                        accent: root.accent
                        language: root.language
                        listLayer: root
                    }
                }
                // The bottom padding.
                Item { implicitHeight: 20 }
            }
        }
    }

    Component {
        id: versionBody
        // The kit's view, without a close action of its own: the sheet's header closes the sheet.
        VexaVersionAndLogsView {
            appName: "VexaLumo"
            logger: LumoStudio.appLogger
            palette: "deepViolet"
            language: root.language
            fallbackReleases: []
            onFeedbackOpenFailed: message => LumoStudio.showToast(message, true)
        }
    }
}
