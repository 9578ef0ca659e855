// A labelled whole-number setting with its readout and a minus and a plus button. A click moves
// `value` (the caller's) by `step` and stops at the bound; a button at or past its bound is
// disabled. A value outside [lower, upper] is shown as it is until a button moves it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    property string title
    property string subtitle
    property double value: 0
    property double lower: 0
    property double upper: 100
    property double step: 1
    property string unit
    property color accent: VexaGlassTokens.accentViolet
    // For the buttons' accessible names.
    property string language: "en"

    implicitWidth: layout.implicitWidth + 24
    implicitHeight: layout.implicitHeight + 18

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: VexaGlassTokens.surface1
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 12

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: false
            Text {
                text: root.title
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 13  // 12.5 points, rounded to whole pixels
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            Text {
                visible: root.subtitle !== ""
                text: root.subtitle
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 11
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
                Layout.maximumWidth: root.width - 24 - readoutRow.implicitWidth - 22
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 10
        }
        Row {
            id: readoutRow
            spacing: 6

            Rectangle {
                implicitWidth: readout.implicitWidth + 20
                implicitHeight: readout.implicitHeight + 10
                anchors.verticalCenter: parent.verticalCenter
                radius: 7
                color: LumoGlassControls.trackFill
                border.width: 1
                border.color: LumoGlassControls.tinted(root.accent,
                                                       LumoGlassControls.readoutBorderOpacity)
                Text {
                    id: readout
                    objectName: "stepperReadout"
                    anchors.centerIn: parent
                    text: LumoGlassControls.stepperReadout(root.value, root.unit)
                    color: root.accent
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.family: LumoGlassControls.monospacedFamily
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Rectangle {
                implicitWidth: buttons.implicitWidth + 4
                implicitHeight: buttons.implicitHeight + 4
                anchors.verticalCenter: parent.verticalCenter
                radius: 8
                color: LumoGlassControls.wellFill
                border.width: 1
                border.color: VexaGlassTokens.borderSubtle
                Row {
                    id: buttons
                    x: 2
                    y: 2
                    spacing: 2
                    LumoGlassStepButton {
                        objectName: "stepperMinus"
                        symbol: "minus"
                        accessibleName: LumoGlassControls.text("Decrease", "Azalt", root.language)
                        enabled: LumoGlassControls.canStepDown(root.value, root.lower, root.upper)
                        onClicked: root.value = LumoGlassControls.steppedDown(
                            root.value, root.lower, root.upper, root.step)
                    }
                    LumoGlassStepButton {
                        objectName: "stepperPlus"
                        symbol: "plus"
                        accessibleName: LumoGlassControls.text("Increase", "Artır", root.language)
                        enabled: LumoGlassControls.canStepUp(root.value, root.lower, root.upper)
                        onClicked: root.value = LumoGlassControls.steppedUp(
                            root.value, root.lower, root.upper, root.step)
                    }
                }
            }
        }
    }
}
