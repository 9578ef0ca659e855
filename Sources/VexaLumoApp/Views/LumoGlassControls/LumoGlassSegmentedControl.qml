// A row of segments on a dark rounded track; the chosen one sits on an accent pill that slides
// to a newly chosen segment. Each option is {value, title, symbolName, helpText} (the last two
// may be left out). A click writes the option's value into `selection`, the caller's value:
// a selection no option carries shows no pill. Left and Right move the choice by keyboard.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

Item {
    id: root

    property var options: []
    property var selection
    property bool compact: false
    property color accent: VexaGlassTokens.accentViolet
    property string accessibleName

    readonly property int selectedIndex: LumoGlassControls.segmentIndex(
        options.map(option => option.value), selection)

    function choose(index) {
        if (index < 0 || index >= options.length) return
        selection = options[index].value
    }

    implicitWidth: row.implicitWidth + 2 * row.x
    implicitHeight: row.implicitHeight + 2 * row.y

    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleName

    LumoSegmentHoverState {
        id: hoverState
    }

    Rectangle {
        anchors.fill: parent
        radius: root.compact ? 9 : 11
        color: LumoGlassControls.trackFill
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }

    Rectangle {
        id: pill
        objectName: "segmentPill"

        readonly property Item target: root.selectedIndex >= 0 && root.selectedIndex < repeater.count
                                       ? repeater.itemAt(root.selectedIndex) : null
        // Slides only from one segment to another, never in from nowhere.
        property bool slides: false

        visible: target !== null
        x: target ? row.x + target.x : 0
        y: row.y
        width: target ? target.width : 0
        height: row.height
        radius: root.compact ? 6.5 : 8
        color: LumoGlassControls.tinted(root.accent, LumoGlassControls.pillFillOpacity)
        border.width: 1
        border.color: LumoGlassControls.tinted(root.accent, LumoGlassControls.pillBorderOpacity)
        onVisibleChanged: slides = visible

        Behavior on x {
            enabled: pill.slides
            SpringAnimation { spring: 4.5; damping: 0.32; epsilon: 0.25 }
        }
        Behavior on width {
            enabled: pill.slides
            SpringAnimation { spring: 4.5; damping: 0.32; epsilon: 0.25 }
        }
    }

    Row {
        id: row
        x: 3
        y: 3
        spacing: 2

        Repeater {
            id: repeater
            model: root.options

            // A radio button without its indicator: checked exactly while selected, so screen
            // readers hear the choice, and never unchecked by a click on itself.
            delegate: RadioButton {
                id: segment

                required property var modelData
                required property int index
                readonly property bool isSelected: index === root.selectedIndex
                readonly property bool isHovered: index === hoverState.hoveredIndex
                readonly property string help: LumoGlassControls.segmentHelpText(
                    modelData.title, modelData.helpText)

                objectName: "segment-" + modelData.title
                text: modelData.title
                leftPadding: root.compact ? 9 : 11
                rightPadding: leftPadding
                topPadding: root.compact ? 4.5 : 6
                bottomPadding: topPadding
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                font.pixelSize: root.compact ? 11 : 12
                font.weight: isSelected ? Font.DemiBold : Font.Medium

                checked: isSelected
                indicator: null
                spacing: 0
                Accessible.name: modelData.title
                Accessible.description: help
                ToolTip.visible: hovered && help !== ""
                ToolTip.text: help
                ToolTip.delay: 600

                onHoveredChanged: hovered ? hoverState.enter(index) : hoverState.leave(index)
                onClicked: root.choose(index)
                Keys.onLeftPressed: moveFocus(-1)
                Keys.onRightPressed: moveFocus(1)

                function moveFocus(delta) {
                    const next = repeater.itemAt(index + delta)
                    if (!next) return
                    root.choose(index + delta)
                    next.forceActiveFocus(Qt.TabFocusReason)
                }

                contentItem: Row {
                    spacing: root.compact ? 4 : 5
                    VexaSymbol {
                        visible: LumoGlassControls.isSet(segment.modelData.symbolName)
                        symbol: LumoGlassControls.textOf(segment.modelData.symbolName)
                        size: root.compact ? 12 : 13  // icon-font glyphs fill less of their box than text
                        font.weight: Font.DemiBold
                        color: label.color
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        id: label
                        text: segment.text
                        font: segment.font
                        color: segment.isSelected ? LumoGlassControls.selectedLabel
                             : segment.isHovered ? VexaGlassTokens.textPrimary
                             : VexaGlassTokens.textSecondary
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    radius: root.compact ? 6.5 : 8
                    color: segment.isHovered && !segment.isSelected ? LumoGlassControls.hoverWash
                                                                    : "transparent"
                    border.width: segment.visualFocus ? 1 : 0
                    border.color: VexaGlassTokens.borderStrong
                }
            }
        }
    }
}
