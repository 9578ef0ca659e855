// Connects this app to the shared credits account, or switches to another one: browser sign-in,
// device code or a pasted token. While signed in it folds behind an account-switch toggle. The
// store runs the flows and reports failures in its last error, which the embedding view shows.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

ColumnLayout {
    id: root

    property var store: VexaCreditsAccountStore
    property color accentColor: VexaGlassTokens.accentViolet
    // A resolved language code.
    property string language
    // Set by the callers (the wallet popover: true); the layout is the same either way.
    property bool compact: false
    readonly property alias uiState: auth

    spacing: 8

    function t(en, tr) { return VexaCreditsViews.text(en, tr, root.language) }

    VexaCreditsAuthUIState {
        id: auth
        store: root.store
        language: root.language
    }

    AbstractButton {
        objectName: "creditsAuthToggle"
        visible: auth.showsToggle
        Layout.fillWidth: true
        hoverEnabled: true
        text: root.t("Switch Account / Token", "Hesap Değiştir / Jeton")
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: auth.toggleReconnectOptions()
        background: null
        contentItem: RowLayout {
            spacing: 6
            VexaSymbol {
                objectName: "creditsAuthToggleChevron"
                symbol: auth.isToggleOpen ? "chevron.down" : "chevron.right"
                size: 10
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textSecondary
            }
            Text {
                text: root.t("Switch Account / Token", "Hesap Değiştir / Jeton")
                font.pixelSize: 11
                font.weight: Font.Medium
                color: VexaGlassTokens.textSecondary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }

    ColumnLayout {
        objectName: "creditsAuthButtons"
        visible: auth.showsButtons
        spacing: 8
        Layout.fillWidth: true

        VexaFlowLayout {
            spacing: 7
            lineSpacing: 7
            Layout.fillWidth: true

            VexaPrimaryButton {
                id: browser
                objectName: "creditsSignInBrowser"
                text: root.t("Sign In via Browser", "Tarayıcı Üzerinden Giriş Yap")
                enabled: auth.canStartSignIn
                Accessible.name: text
                onClicked: auth.startBrowserSignIn()
                contentItem: Row {
                    spacing: 6
                    Item {
                        width: 14
                        height: 14
                        anchors.verticalCenter: parent.verticalCenter
                        VexaMiniSpinner { visible: auth.showsBrowserSpinner }
                        VexaSymbol {
                            visible: !auth.showsBrowserSpinner
                            symbol: "safari"
                            size: 14
                            color: VexaGlassTokens.primaryLabel
                        }
                    }
                    Text {
                        text: browser.text
                        font: browser.font
                        color: VexaGlassTokens.primaryLabel
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            VexaGlassButton {
                objectName: "creditsSignInDevice"
                text: root.t("Device Code", "Cihaz Kodu")
                symbol: "qrcode"
                enabled: auth.canStartSignIn
                onClicked: auth.startDeviceSignIn()
            }
            VexaGlassButton {
                objectName: "creditsSignInToken"
                text: root.t("Manual Token", "Manuel Jeton")
                symbol: "key.fill"
                isActive: auth.showManualToken
                onClicked: auth.toggleManualToken()
            }
        }

        RowLayout {
            objectName: "creditsAuthWaiting"
            visible: auth.showsWaiting
            spacing: 8
            Layout.fillWidth: true
            VexaMiniSpinner { size: 16 }
            Text {
                objectName: "creditsAuthWaitingText"
                text: auth.waitingText
                font.pixelSize: 11
                color: VexaGlassTokens.textSecondary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            VexaGlassButton {
                objectName: "creditsAuthReopen"
                visible: auth.showsReopen
                text: root.t("Open Browser ↗", "Tarayıcıda Aç ↗")
                onClicked: auth.openSignInPage()
            }
            VexaGlassButton {
                objectName: "creditsAuthCancel"
                text: root.t("Cancel", "İptal")
                onClicked: auth.cancelSignIn()
            }
        }

        RowLayout {
            objectName: "creditsAuthDeviceCode"
            visible: auth.showsDeviceCode
            spacing: 8
            Rectangle {
                implicitWidth: code.implicitWidth + 20
                implicitHeight: code.implicitHeight + 10
                radius: 8
                color: VexaGlassTokens.surface2
                Text {
                    id: code
                    objectName: "creditsAuthUserCode"
                    anchors.centerIn: parent
                    text: auth.userCode
                    font.pixelSize: 14
                    font.bold: true
                    font.family: VexaCreditsViews.monospacedFamily
                    color: root.accentColor
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            VexaGlassButton {
                objectName: "creditsAuthCopy"
                text: auth.copyText
                onClicked: auth.copyCode()
            }
            VexaGlassButton {
                objectName: "creditsAuthVerification"
                visible: auth.showsVerificationPage
                text: root.t("Open ↗", "Aç ↗")
                onClicked: auth.openVerificationPage()
            }
        }

        RowLayout {
            objectName: "creditsAuthTokenRow"
            visible: auth.showsTokenRow
            spacing: 6
            Layout.fillWidth: true
            VexaGlassInputField {
                id: token
                objectName: "creditsAuthTokenField"
                echoMode: TextInput.Password
                horizontalPadding: 8
                verticalPadding: 6
                font.pixelSize: 13  // 12.5 points
                placeholderText: root.t("Paste " + VexaCreditsViews.portalHost + " token…",
                                        VexaCreditsViews.portalHost + " jetonunu yapıştırın…")
                // Qt Quick gives no name to an item flagged passwordEdit, and TextField flags
                // itself from its echo mode; the password role comes from the echo mode alone.
                Accessible.onPasswordEditChanged: {
                    if (Accessible.passwordEdit) Accessible.passwordEdit = false
                }
                // Only the mask: each edit goes into the state and the field back to the mask.
                text: auth.manualTokenMask
                onTextEdited: {
                    const cursor = cursorPosition
                    auth.editManualToken(text, cursor)
                    cursorPosition = cursor
                }
                Layout.fillWidth: true
            }
            VexaPrimaryButton {
                objectName: "creditsAuthTokenSave"
                text: root.t("Save", "Kaydet")
                enabled: auth.canSaveToken
                Accessible.name: text
                onClicked: auth.saveToken()
            }
        }
    }
}
