// The providers tab's credits wallet card: the shared cloud account behind the credits
// provider. Signed in, the balance with its dollar value, this app's spending today and this
// month, the gateway's warnings and the portal, refresh and sign-out buttons; otherwise what the
// account offers and the three ways to connect. Its header carries the credits pill and, unless
// the credits provider is chosen, a button that chooses it; the store's last error closes it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    objectName: "sharedCreditsWalletCard"
    property var creditsStore: VexaCreditsAccountStore
    property color accent: VexaGlassTokens.accentViolet
    readonly property string language: LumoStudio.settings.language
    readonly property string host: VexaCreditsViews.portalHost
    readonly property var card: wallet.card

    padding: 16
    cornerRadius: 14
    implicitHeight: column.implicitHeight + 32

    function t(en, tr) { return LumoGlassControls.text(en, tr, root.language) }

    LumoWalletSectionUIState {
        id: wallet
        settings: LumoStudio.settings
        models: LumoStudio.models
        store: root.creditsStore
    }

    // A card that comes on screen brings a stale account up to date.
    Component.onCompleted: VexaCreditsViews.refreshWhenShown(root.creditsStore)

    ColumnLayout {
        id: column
        width: root.width - 32
        spacing: 12

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            VexaSymbolHeadline {
                objectName: "walletCardTitle"
                symbol: "sparkles"
                text: root.t(root.host + " Shared Credits & App Budget",
                             root.host + " Ortak Kredi & Uygulama Bütçesi")
                color: root.accent
                symbolSize: 16
                pixelSize: 14
            }
            Item { Layout.fillWidth: true }
            VexaCreditsHeaderPill {
                objectName: "walletCardPill"
                store: VexaCreditsAccountStore
                accentColor: root.accent
                language: root.language
            }
            VexaGlassButton {
                objectName: "walletCardUseCredits"
                visible: root.card.showsUseCredits
                text: root.t("Use Trelvin Credits", "Trelvin Kredisi Kullan")
                onClicked: wallet.useTrelvinCredits()
            }
        }

        // Signed in with a profile.
        ColumnLayout {
            visible: root.card.isConnected
            spacing: 12
            Layout.fillWidth: true

            Rectangle {
                objectName: "walletCardBalance"
                Layout.fillWidth: true
                implicitHeight: balanceRow.implicitHeight + 22
                radius: 10
                color: VexaGlassTokens.surface1
                border.width: 1
                border.color: VexaGlassTokens.borderSubtle
                RowLayout {
                    id: balanceRow
                    anchors.fill: parent
                    anchors.margins: 11
                    spacing: 12
                    ColumnLayout {
                        spacing: 3
                        Layout.alignment: Qt.AlignVCenter
                        Row {
                            spacing: 8
                            Text {
                                id: amount
                                objectName: "walletCardAmount"
                                text: root.card.amountText
                                font.pixelSize: 20
                                font.bold: true
                                color: VexaGlassTokens.textPrimary
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "walletCardDollars"
                                text: root.card.dollarText
                                font.pixelSize: 12  // 11.5 points
                                color: VexaGlassTokens.textSecondary
                                textFormat: Text.PlainText
                                anchors.baseline: amount.baseline
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        Text {
                            objectName: "walletCardEmail"
                            visible: text !== ""
                            text: root.card.email
                            font.pixelSize: 12  // 11.5 points
                            color: VexaGlassTokens.textSecondary
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            Layout.maximumWidth: balanceRow.width / 2
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Item { Layout.fillWidth: true }
                    VexaFlowLayout {
                        spacing: 6
                        lineSpacing: 6
                        Layout.maximumWidth: balanceRow.width * 0.6
                        Layout.preferredWidth: implicitWidth
                        VexaPrimaryButton {
                            objectName: "walletCardTopUp"
                            text: root.t("Top Up ↗", "Kredi Yükle ↗")
                            Accessible.name: text
                            onClicked: wallet.openTopUpPage()
                        }
                        VexaGlassButton {
                            objectName: "walletCardPortal"
                            text: root.t("Budgets Portal ↗", "Bütçe Portalı ↗")
                            onClicked: wallet.openBudgetsPage()
                        }
                        VexaGlassButton {
                            id: refresh
                            objectName: "walletCardRefresh"
                            text: root.t("Refresh", "Yenile")
                            enabled: !root.card.isRefreshing
                            onClicked: wallet.refresh()
                            contentItem: Item {
                                implicitWidth: refreshLabel.implicitWidth
                                implicitHeight: refreshLabel.implicitHeight
                                VexaMiniSpinner {
                                    visible: root.card.isRefreshing
                                    anchors.centerIn: parent
                                }
                                Text {
                                    id: refreshLabel
                                    visible: !root.card.isRefreshing
                                    text: refresh.text
                                    font: refresh.font
                                    color: VexaGlassTokens.textPrimary
                                    textFormat: Text.PlainText
                                }
                            }
                        }
                        VexaGlassButton {
                            objectName: "walletCardSignOut"
                            text: root.t("Sign Out", "Çıkış")
                            onClicked: wallet.signOut()
                        }
                    }
                }
            }

            Rectangle {
                objectName: "walletCardBudget"
                visible: root.card.hasBudget
                Layout.fillWidth: true
                implicitHeight: budgetRow.implicitHeight + 16
                radius: 9
                color: VexaGlassTokens.surface1
                border.width: 1
                border.color: VexaGlassTokens.borderSubtle
                RowLayout {
                    id: budgetRow
                    anchors.fill: parent
                    anchors.leftMargin: 11
                    anchors.rightMargin: 11
                    anchors.topMargin: 8
                    anchors.bottomMargin: 8
                    spacing: 16
                    Repeater {
                        model: [
                            { name: "Today", label: root.card.todayLabel,
                              value: root.card.todayValue, capped: root.card.todayHasCap },
                            { name: "Month", label: root.card.monthLabel,
                              value: root.card.monthValue, capped: root.card.monthHasCap }
                        ]
                        delegate: ColumnLayout {
                            id: stat
                            required property var modelData
                            spacing: 2
                            Text {
                                text: stat.modelData.label
                                font.pixelSize: 11  // 10.5 points
                                color: VexaGlassTokens.textMuted
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "walletCard" + stat.modelData.name
                                text: stat.modelData.value
                                font.pixelSize: 12  // 11.5 points
                                font.weight: stat.modelData.capped ? Font.DemiBold : Font.Medium
                                color: stat.modelData.capped ? VexaGlassTokens.textPrimary
                                                             : VexaGlassTokens.textSecondary
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        text: root.t("Click the Credits pill to edit caps",
                                     "Limit düzenlemek için Kredi kapsülüne tıklayın")
                        font.pixelSize: 11  // 10.5 points
                        color: VexaGlassTokens.textMuted
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignRight
                        Layout.maximumWidth: 220
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            ColumnLayout {
                visible: root.card.warnings.length > 0
                spacing: 5
                Layout.fillWidth: true
                Repeater {
                    model: root.card.warnings
                    delegate: VexaBudgetWarningRow {
                        required property var modelData
                        warning: modelData
                        horizontalPadding: 9
                        Layout.fillWidth: true
                    }
                }
            }
        }

        // Signed out, or signed in while the profile has not loaded.
        ColumnLayout {
            visible: !root.card.isConnected
            spacing: 12
            Layout.fillWidth: true

            Text {
                objectName: "walletCardIntro"
                text: root.t("Connect once with " + root.host + " to use Trelvin Auto and "
                             + "frontier cloud models directly inside VexaLumo, alongside your "
                             + "local Ollama, MLX, and LM Studio runtimes.",
                             root.host + " hesabınızı tek tıkla bağlayın; yerel Ollama, MLX ve "
                             + "LM Studio motorlarınızın yanında VexaLumo içinde Trelvin Auto ve "
                             + "bulut modellerini ortak krediyle kullanın.")
                font.pixelSize: 12  // 11.5 points
                color: VexaGlassTokens.textSecondary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            VexaFlowLayout {
                spacing: 8
                lineSpacing: 8
                Layout.fillWidth: true
                VexaPrimaryButton {
                    id: connect
                    objectName: "walletCardConnect"
                    text: root.t("Connect (" + root.host + ")", "Bağlan (" + root.host + ")")
                    enabled: root.card.canStartSignIn
                    Accessible.name: text
                    onClicked: wallet.startConnect()
                    contentItem: Row {
                        spacing: 6
                        Item {
                            width: 14
                            height: 14
                            anchors.verticalCenter: parent.verticalCenter
                            VexaMiniSpinner { visible: root.card.showsConnectSpinner }
                            VexaSymbol {
                                visible: !root.card.showsConnectSpinner
                                symbol: "link.badge.plus"
                                size: 14
                                color: VexaGlassTokens.primaryLabel
                            }
                        }
                        Text {
                            text: connect.text
                            font: connect.font
                            color: VexaGlassTokens.primaryLabel
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                VexaGlassButton {
                    objectName: "walletCardDeviceCode"
                    symbol: "qrcode"
                    text: root.t("Device Code", "Cihaz Kodu")
                    enabled: root.card.canStartSignIn
                    onClicked: wallet.startDeviceSignIn()
                }
                VexaGlassButton {
                    objectName: "walletCardManualToken"
                    symbol: "key.fill"
                    text: root.t("Manual Token", "Manuel Jeton")
                    isActive: wallet.showManualToken
                    onClicked: wallet.toggleManualToken()
                }
            }

            RowLayout {
                objectName: "walletCardWaiting"
                visible: root.card.showsWaiting
                spacing: 8
                Layout.fillWidth: true
                VexaMiniSpinner { size: 16 }
                Text {
                    objectName: "walletCardWaitingText"
                    text: root.card.waitingText
                    font.pixelSize: 11
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                VexaGlassButton {
                    objectName: "walletCardCancel"
                    text: root.t("Cancel", "İptal")
                    onClicked: wallet.cancelSignIn()
                }
            }

            RowLayout {
                objectName: "walletCardDeviceRow"
                visible: root.card.showsDeviceCode
                spacing: 8
                Rectangle {
                    implicitWidth: code.implicitWidth + 20
                    implicitHeight: code.implicitHeight + 10
                    radius: 8
                    color: VexaGlassTokens.surface2
                    Text {
                        id: code
                        objectName: "walletCardUserCode"
                        anchors.centerIn: parent
                        text: root.card.userCode
                        font.pixelSize: 14  // 13.5 points
                        font.bold: true
                        font.family: LumoGlassControls.monospacedFamily
                        color: root.accent
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                VexaGlassButton {
                    objectName: "walletCardCopy"
                    text: root.card.copyText
                    onClicked: wallet.copyDeviceCode()
                }
            }

            RowLayout {
                objectName: "walletCardTokenRow"
                visible: root.card.showsTokenRow
                spacing: 8
                Layout.fillWidth: true
                TextField {
                    id: token
                    objectName: "walletCardTokenField"
                    echoMode: TextInput.Password
                    placeholderText: root.t("Paste " + root.host + " session token…",
                                            root.host + " oturum jetonunu yapıştırın…")
                    placeholderTextColor: VexaGlassTokens.textMuted
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 12
                    font.family: LumoGlassControls.monospacedFamily
                    leftPadding: 9
                    rightPadding: 9
                    topPadding: 6
                    bottomPadding: 6
                    Accessible.name: placeholderText
                    // Qt Quick gives no name to an item flagged passwordEdit, and TextField flags
                    // itself from its echo mode; the password role comes from the echo mode alone.
                    Accessible.onPasswordEditChanged: {
                        if (Accessible.passwordEdit) Accessible.passwordEdit = false
                    }
                    Layout.fillWidth: true
                    // Only the mask: each edit goes into the state and the field back to the mask.
                    text: wallet.manualTokenMask
                    onTextEdited: {
                        const cursor = cursorPosition
                        wallet.editManualToken(text, cursor)
                        cursorPosition = cursor
                    }
                    background: Rectangle {
                        radius: 7.5
                        color: VexaCreditsViews.tokenFieldFill
                        border.width: 1
                        border.color: VexaGlassTokens.borderSubtle
                    }
                }
                VexaPrimaryButton {
                    objectName: "walletCardTokenSave"
                    text: root.t("Save", "Kaydet")
                    enabled: root.card.canSaveToken
                    Accessible.name: text
                    onClicked: wallet.saveToken()
                }
            }
        }

        VexaCreditsErrorBanner {
            objectName: "walletCardError"
            text: root.card.errorText
            Layout.fillWidth: true
        }
    }
}
