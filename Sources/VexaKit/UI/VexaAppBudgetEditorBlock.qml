// The current app's daily and monthly spending caps, in credits: a header that opens a panel
// with the two fields, a message line, Save and (while caps are stored) Clear. The store saves
// on the gateway; the block keeps only what is being edited.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

ColumnLayout {
    id: root

    property var store: VexaCreditsAccountStore
    // A resolved language code.
    property string language
    readonly property alias uiState: editor

    spacing: 8

    function t(en, tr) { return VexaCreditsViews.text(en, tr, root.language) }

    VexaBudgetEditorUIState {
        id: editor
        store: root.store
        language: root.language
    }

    AbstractButton {
        objectName: "budgetEditorToggle"
        Layout.fillWidth: true
        hoverEnabled: true
        text: root.t("App Spending Caps", "Uygulama Harcama Limitleri")
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: editor.toggle()
        background: null
        contentItem: RowLayout {
            spacing: 6
            VexaSymbol {
                symbol: editor.isExpanded ? "chevron.down" : "chevron.right"
                size: 10
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textSecondary
            }
            Text {
                text: root.t("App Spending Caps", "Uygulama Harcama Limitleri")
                font.pixelSize: 12  // 11.5 points
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                objectName: "budgetEditorAction"
                text: editor.isExpanded ? root.t("Hide", "Gizle") : root.t("Edit", "Düzenle")
                font.pixelSize: 11
                font.weight: Font.Medium
                color: VexaGlassTokens.textSecondary
                textFormat: Text.PlainText
            }
        }
    }

    Rectangle {
        objectName: "budgetEditorPanel"
        visible: editor.isExpanded
        Layout.fillWidth: true
        implicitHeight: panel.implicitHeight + 20
        radius: 10
        color: VexaGlassTokens.surface1
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle

        ColumnLayout {
            id: panel
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Repeater {
                    model: [
                        { name: "daily", label: root.t("Daily Cap (cr)", "Günlük Limit (kr)") },
                        { name: "monthly", label: root.t("Monthly Cap (cr)", "Aylık Limit (kr)") }
                    ]
                    delegate: ColumnLayout {
                        id: column
                        required property var modelData
                        spacing: 3
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Text {
                            text: column.modelData.label
                            font.pixelSize: 11  // 10.5 points
                            font.weight: Font.Medium
                            color: VexaGlassTokens.textSecondary
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        VexaGlassInputField {
                            objectName: "budgetEditor-" + column.modelData.name
                            horizontalPadding: 8
                            verticalPadding: 5
                            font.pixelSize: 13  // 12.5 points
                            placeholderText: root.t("Unlimited", "Limitsiz")
                            Accessible.name: column.modelData.label
                            Layout.fillWidth: true
                            text: column.modelData.name === "daily" ? editor.dailyLimitText
                                                                    : editor.monthlyLimitText
                            onTextEdited: {
                                if (column.modelData.name === "daily")
                                    editor.dailyLimitText = text
                                else
                                    editor.monthlyLimitText = text
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "budgetEditorMessage"
                visible: text !== ""
                text: editor.messageText
                font.pixelSize: 11
                color: editor.isMessageError ? VexaGlassTokens.danger : VexaGlassTokens.success
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: editor.isMessageError ? Accessible.AlertMessage
                                                       : Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                spacing: 8
                VexaPrimaryButton {
                    id: save
                    objectName: "budgetEditorSave"
                    text: root.t("Save Caps", "Limitleri Kaydet")
                    enabled: !editor.isSaving
                    Accessible.name: text
                    leftPadding: editor.isSaving ? 30 : 14
                    onClicked: editor.saveCaps()
                    VexaMiniSpinner {
                        visible: editor.isSaving
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                VexaGlassButton {
                    objectName: "budgetEditorClear"
                    visible: editor.showsClear
                    text: root.t("Clear", "Kaldır")
                    enabled: !editor.isSaving
                    onClicked: editor.clearCaps()
                }
            }
        }
    }
}
