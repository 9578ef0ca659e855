// What the current app has spent today and this month against its caps, the cap badge and the
// gateway's budget warnings. Read-only; built from the account store's values.
import QtQuick
import QtQuick.Layouts
import VexaKit

ColumnLayout {
    id: root

    property string appName
    // An appBudget value (absent fields read as no budget) and a list of budgetWarning values.
    property var budget
    property var warnings: []
    // A resolved language code.
    property string language

    spacing: 8

    VexaAppBudgetSummaryState {
        id: summary
        appName: root.appName
        budget: root.budget
        warnings: root.warnings
        language: root.language
    }

    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        VexaSymbol {
            symbol: "gauge.with.dots.needle.33percent"
            size: 11
            font.weight: Font.DemiBold
            color: VexaGlassTokens.textSecondary
        }
        Text {
            objectName: "budgetSummaryTitle"
            text: summary.title
            font.pixelSize: 12  // 11.5 points
            font.weight: Font.DemiBold
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            objectName: "budgetCapBadge"
            visible: summary.badgeText !== ""
            readonly property color tone: summary.badgeTone !== ""
                                          ? VexaGlassTokens[summary.badgeTone]
                                          : VexaGlassTokens.warning
            implicitWidth: badge.implicitWidth + 12
            implicitHeight: badge.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(tone.r, tone.g, tone.b, 0.16)
            Text {
                id: badge
                anchors.centerIn: parent
                text: summary.badgeText
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: parent.tone
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Text {
        objectName: "budgetSummaryNoBudget"
        visible: text !== ""
        text: summary.noBudgetText
        font.pixelSize: 11
        color: VexaGlassTokens.textMuted
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Repeater {
        model: summary.rows
        delegate: ColumnLayout {
            id: spending
            required property var modelData
            required property int index
            objectName: "budgetSpendingRow-" + index
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                Text {
                    text: spending.modelData.title
                    font.pixelSize: 11
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "budgetSpendingValue-" + spending.index
                    text: spending.modelData.valueText
                    font.pixelSize: 11
                    font.weight: spending.modelData.hasCap ? Font.Medium : Font.Normal
                    color: spending.modelData.hasCap ? VexaGlassTokens.textPrimary
                                                     : VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            VexaCompactProgressBar {
                objectName: "budgetSpendingBar-" + spending.index
                visible: spending.modelData.hasCap
                ratio: spending.modelData.ratio
                tint: VexaGlassTokens[spending.modelData.tone]
                Layout.fillWidth: true
            }
        }
    }

    ColumnLayout {
        visible: summary.warningRows.length > 0
        spacing: 5
        Layout.fillWidth: true
        Repeater {
            model: summary.warningRows
            delegate: VexaBudgetWarningRow {
                required property var modelData
                warning: modelData
                bordered: true
                Layout.fillWidth: true
            }
        }
    }
}
