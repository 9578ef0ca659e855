// The panel the credits pill opens: the shared credits account's health and balance with the
// held amount, this app's spending summary and caps editor, portal, refresh and sign-out
// buttons and the sign-in block; signed out, what the account offers and the sign-in block.
// The store's last error stands at the bottom. Everything comes from and goes to the store.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

Rectangle {
    id: root

    property var store: VexaCreditsAccountStore
    property color accentColor: VexaGlassTokens.accentViolet
    // A language code; empty follows the interface language.
    property string language
    readonly property alias uiState: wallet

    readonly property string effectiveLanguage: wallet.effectiveLanguage

    objectName: "creditsWalletPopover"
    implicitWidth: 352
    implicitHeight: column.implicitHeight + 28
    color: VexaCreditsViews.walletPanelFill
    radius: 12
    border.width: 1
    border.color: VexaGlassTokens.borderSubtle

    function t(en, tr) { return VexaCreditsViews.text(en, tr, root.effectiveLanguage) }
    // The heading, which also names the popover that holds the wallet.
    readonly property string title: t("Trelvin Credits", "Trelvin Kredisi")

    VexaCreditsWalletState {
        id: wallet
        store: root.store
        language: root.language
    }

    // A view that comes on screen brings a stale account up to date.
    Component.onCompleted: VexaCreditsViews.refreshWhenShown(root.store)

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: root.width - 28
        spacing: 12

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Rectangle {
                objectName: "creditsWalletDot"
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: VexaGlassTokens[wallet.tone]
            }
            Text {
                objectName: "creditsWalletTitle"
                text: root.title
                font.pixelSize: 14  // 13.5 points
                font.bold: true
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AbstractButton {
                id: headerRefresh
                objectName: "creditsWalletHeaderRefresh"
                enabled: !root.store.isRefreshing
                hoverEnabled: true
                implicitWidth: 18
                implicitHeight: 18
                Accessible.role: Accessible.Button
                Accessible.name: root.t("Refresh", "Yenile")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                ToolTip.delay: 600
                onClicked: root.store.refresh()
                background: null
                contentItem: Item {
                    VexaMiniSpinner {
                        visible: root.store.isRefreshing
                        anchors.centerIn: parent
                    }
                    VexaSymbol {
                        visible: !root.store.isRefreshing
                        anchors.centerIn: parent
                        symbol: "arrow.clockwise"
                        size: 12
                        font.weight: Font.DemiBold
                        color: VexaGlassTokens.textSecondary
                    }
                }
            }
        }

        // Connected: signed in with a profile.
        Loader {
            active: wallet.isConnected
            visible: active
            Layout.fillWidth: true
            sourceComponent: ColumnLayout {
                spacing: 12
                Rectangle {
                    objectName: "creditsWalletBalanceCard"
                    Layout.fillWidth: true
                    implicitHeight: balance.implicitHeight + 20
                    radius: 10
                    color: VexaGlassTokens.surface1
                    border.width: 1
                    border.color: VexaGlassTokens.borderSubtle
                    ColumnLayout {
                        id: balance
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 4
                        Row {
                            spacing: 8
                            Text {
                                id: amount
                                objectName: "creditsWalletAmount"
                                text: wallet.amountText
                                font.pixelSize: 22
                                font.bold: true
                                color: VexaGlassTokens.textPrimary
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "creditsWalletDollars"
                                text: wallet.dollarText
                                font.pixelSize: 12  // 11.5 points
                                color: VexaGlassTokens.textSecondary
                                textFormat: Text.PlainText
                                anchors.baseline: amount.baseline
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        RowLayout {
                            spacing: 6
                            Layout.fillWidth: true
                            Text {
                                objectName: "creditsWalletEmail"
                                visible: text !== ""
                                text: wallet.email
                                font.pixelSize: 12  // 11.5 points
                                color: VexaGlassTokens.textSecondary
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                Layout.fillWidth: true
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "creditsWalletHeld"
                                visible: text !== ""
                                text: wallet.heldText
                                font.pixelSize: 11  // 10.5 points
                                color: VexaGlassTokens.textMuted
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                }
                VexaAppBudgetSummaryBlock {
                    appName: root.store.currentAppName
                    budget: root.store.currentAppBudget
                    warnings: root.store.budgetWarnings
                    language: root.effectiveLanguage
                    Layout.fillWidth: true
                }
                Rectangle {
                    implicitHeight: 1
                    Layout.fillWidth: true
                    color: VexaGlassTokens.borderSubtle
                }
                VexaAppBudgetEditorBlock {
                    store: root.store
                    language: root.effectiveLanguage
                    Layout.fillWidth: true
                }
                Rectangle {
                    implicitHeight: 1
                    Layout.fillWidth: true
                    color: VexaGlassTokens.borderSubtle
                }
                VexaFlowLayout {
                    spacing: 7
                    lineSpacing: 7
                    Layout.fillWidth: true
                    VexaPrimaryButton {
                        objectName: "creditsWalletTopUp"
                        text: root.t("Top Up ↗", "Kredi Yükle ↗")
                        Accessible.name: text
                        onClicked: wallet.openTopUpPage()
                    }
                    VexaGlassButton {
                        objectName: "creditsWalletPortal"
                        text: root.t("Manage in Portal ↗", "Portalda Yönet ↗")
                        onClicked: wallet.openBudgetsPage()
                    }
                    VexaGlassButton {
                        objectName: "creditsWalletRefresh"
                        text: root.t("Refresh", "Yenile")
                        enabled: !root.store.isRefreshing
                        onClicked: root.store.refresh()
                    }
                    VexaGlassButton {
                        objectName: "creditsWalletSignOut"
                        text: root.t("Sign Out", "Çıkış")
                        onClicked: root.store.signOut()
                    }
                }
                VexaCreditsAuthBlock {
                    store: root.store
                    accentColor: root.accentColor
                    language: root.effectiveLanguage
                    compact: true
                    Layout.fillWidth: true
                }
            }
        }

        // Connect: signed out, or signed in while the profile has not loaded.
        Loader {
            active: !wallet.isConnected
            visible: active
            Layout.fillWidth: true
            sourceComponent: ColumnLayout {
                spacing: 12
                Text {
                    objectName: "creditsWalletConnectText"
                    text: root.t("Connect your " + VexaCreditsViews.portalHost + " account once "
                                 + "to share Trelvin AI credits and per-app spending limits across "
                                 + "all Trelvin apps.",
                                 "Tek seferde " + VexaCreditsViews.portalHost + " hesabınızı "
                                 + "bağlayarak tüm Trelvin uygulamalarında ortak AI kredisi ve "
                                 + "uygulama bazlı harcama limiti kullanın.")
                    font.pixelSize: 12  // 11.5 points
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                VexaCreditsAuthBlock {
                    store: root.store
                    accentColor: root.accentColor
                    language: root.effectiveLanguage
                    compact: true
                    Layout.fillWidth: true
                }
                Rectangle {
                    implicitHeight: 1
                    Layout.fillWidth: true
                    color: VexaGlassTokens.borderSubtle
                }
                VexaFlowLayout {
                    spacing: 7
                    lineSpacing: 7
                    Layout.fillWidth: true
                    VexaGlassButton {
                        objectName: "creditsWalletTopUp"
                        text: root.t("Top Up ↗", "Kredi Yükle ↗")
                        onClicked: wallet.openTopUpPage()
                    }
                    VexaGlassButton {
                        objectName: "creditsWalletPortal"
                        text: root.t("Manage in Portal ↗", "Portalda Yönet ↗")
                        onClicked: wallet.openBudgetsPage()
                    }
                }
            }
        }

        VexaCreditsErrorBanner {
            objectName: "creditsWalletError"
            text: wallet.errorText
            Layout.fillWidth: true
        }
    }
}
