// A sampling value on a slider: its name, the stored value as "%.2f" and a slider over the
// tile's range. A drag writes values of the slider's grid; a stored value outside the range is
// shown as stored and written only once the slider moves.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root
    property string name  // "temperature" or "topP"
    property real value: 0
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    signal moved(real value)

    readonly property var spec: uiState.slider(name)

    objectName: "sliderTile-" + name
    implicitHeight: column.implicitHeight + 22
    radius: 10
    color: VexaGlassTokens.surface1
    border.width: 1
    border.color: VexaGlassTokens.borderSubtle

    ColumnLayout {
        id: column
        x: 11
        y: 11
        width: root.width - 22
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: root.spec.title
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 12
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "sliderReadout"
                text: root.uiState.sliderReadout(root.value)
                color: root.accent
                font.pixelSize: 12  // 11.5 points
                font.bold: true
                font.family: LumoGlassControls.monospacedFamily
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: root.spec.title + " " + text
            }
        }
        Slider {
            id: slider
            objectName: "slider"
            Layout.fillWidth: true
            from: root.spec.lower
            to: root.spec.upper
            stepSize: root.spec.step
            snapMode: Slider.SnapAlways
            value: root.value
            Accessible.name: root.spec.title
            onMoved: root.moved(root.uiState.sliderValue(root.name, value))
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 4
                radius: 2
                color: VexaGlassTokens.surface3
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: root.accent
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                implicitWidth: 16
                implicitHeight: 16
                radius: 8
                color: slider.pressed ? VexaGlassTokens.textSecondary : VexaGlassTokens.textPrimary
                border.width: 1
                border.color: root.accent
            }
        }
    }
}
