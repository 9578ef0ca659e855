// The credits and budget section of the unified AI settings card: the shared credits account's
// health, balance and e-mail with Top Up, Portal and Sign Out, then this app's spending summary
// and cap editor; signed out, what the account offers and the sign-in block. The store's last
// error stands under either.
//   VexaAICreditsBudgetSection { store: VexaCreditsAccountStore; language: "tr";
//                                accentColor: … }
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

ColumnLayout {
    id: root

    property var store: VexaCreditsAccountStore
    // A resolved language code; empty follows the interface language.
    property string language
    property color accentColor: VexaGlassTokens.accentViolet

    readonly property string effectiveLanguage: wallet.effectiveLanguage
    readonly property string host: VexaCreditsViews.portalHost

    objectName: "creditsBudgetSection"
    spacing: 12

    function t(en, tr) { return VexaCreditsViews.text(en, tr, root.effectiveLanguage) }

    VexaCreditsWalletState {
        id: wallet
        store: root.store
        language: root.language
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Rectangle {
            objectName: "creditsSectionDot"
            implicitWidth: 9
            implicitHeight: 9
            radius: 4.5
            color: VexaGlassTokens[wallet.tone]
        }
        Text {
            objectName: "creditsSectionTitle"
            text: root.t(root.host + " Shared Credits & App Budget",
                         root.host + " Ortak Kredi & Uygulama Bütçesi")
            font.pixelSize: 13
            font.bold: true
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        VexaGlassButton {
            id: refresh
            objectName: "creditsSectionRefresh"
            visible: !!root.store && root.store.isSignedIn
            enabled: !root.store.isRefreshing
            text: root.t("Refresh", "Yenile")
            symbol: "arrow.clockwise"
            onClicked: root.store.refresh()
            contentItem: Row {
                spacing: 6
                VexaMiniSpinner {
                    visible: root.store.isRefreshing
                    anchors.verticalCenter: parent.verticalCenter
                }
                VexaSymbol {
                    visible: !root.store.isRefreshing
                    symbol: "arrow.clockwise"
                    size: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    visible: !root.store.isRefreshing
                    text: refresh.text
                    font: refresh.font
                    color: VexaGlassTokens.textPrimary
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    // Signed in with a profile.
    RowLayout {
        objectName: "creditsSectionBalance"
        visible: wallet.isConnected
        spacing: 12
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 3
            Layout.alignment: Qt.AlignVCenter
            Row {
                spacing: 8
                Text {
                    id: amount
                    objectName: "creditsSectionAmount"
                    text: wallet.amountText
                    font.pixelSize: 22
                    font.bold: true
                    color: VexaGlassTokens.textPrimary
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "creditsSectionDollars"
                    text: wallet.dollarText
                    font.pixelSize: 11
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    anchors.baseline: amount.baseline
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Text {
                objectName: "creditsSectionEmail"
                visible: text !== ""
                text: wallet.email
                font.pixelSize: 11
                color: VexaGlassTokens.textSecondary
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                Layout.maximumWidth: root.width / 2
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item { Layout.fillWidth: true }
        VexaFlowLayout {
            spacing: 6
            lineSpacing: 6
            Layout.maximumWidth: root.width / 2
            Layout.preferredWidth: implicitWidth
            VexaPrimaryButton {
                objectName: "creditsSectionTopUp"
                text: root.t("Top Up ↗", "Kredi Yükle ↗")
                Accessible.name: text
                onClicked: wallet.openTopUpPage()
            }
            VexaGlassButton {
                objectName: "creditsSectionPortal"
                text: root.t("Portal ↗", "Portalda Yönet ↗")
                onClicked: wallet.openBudgetsPage()
            }
            VexaGlassButton {
                objectName: "creditsSectionSignOut"
                text: root.t("Sign Out", "Çıkış")
                onClicked: root.store.signOut()
            }
        }
    }
    Rectangle {
        visible: wallet.isConnected
        implicitHeight: 1
        Layout.fillWidth: true
        color: VexaGlassTokens.borderSubtle
    }
    Loader {
        active: wallet.isConnected
        visible: active
        Layout.fillWidth: true
        sourceComponent: ColumnLayout {
            spacing: 12
            VexaAppBudgetSummaryBlock {
                appName: root.store.currentAppName
                budget: root.store.currentAppBudget
                warnings: root.store.budgetWarnings
                language: root.effectiveLanguage
                Layout.fillWidth: true
            }
            VexaAppBudgetEditorBlock {
                store: root.store
                language: root.effectiveLanguage
                Layout.fillWidth: true
            }
        }
    }

    // Signed out, or signed in while the profile has not loaded.
    Loader {
        active: !wallet.isConnected
        visible: active
        Layout.fillWidth: true
        sourceComponent: ColumnLayout {
            spacing: 12
            Text {
                objectName: "creditsSectionConnectText"
                text: root.t("Connect once with " + root.host + " to use Trelvin Auto & frontier "
                             + "cloud models across all Trelvin apps with per-app daily/monthly "
                             + "caps.",
                             root.host + " hesabınızı tek tıkla bağlayın; tüm Trelvin "
                             + "uygulamalarında ortak kredi ve uygulama bazlı günlük/aylık harcama "
                             + "limiti kullanın.")
                font.pixelSize: 11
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
                compact: false
                Layout.fillWidth: true
            }
        }
    }

    VexaCreditsErrorBanner {
        objectName: "creditsSectionError"
        text: wallet.errorText
        padding: 9
        Layout.fillWidth: true
    }
}
