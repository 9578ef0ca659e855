// Lays out a view tree in an interface language's reading direction: right to left for Arabic,
// Persian and Hebrew, left to right for the others. Anchors, rows, layouts and text alignment
// inside are mirrored. VexaContentLayoutDirection { language: "he"; RowLayout { … } }
import QtQuick
import VexaKit

Item {
    id: root

    property string language: "en"
    default property alias content: holder.data
    readonly property bool isRightToLeft: traits.isRightToLeft

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    LayoutMirroring.enabled: traits.isRightToLeft
    LayoutMirroring.childrenInherit: true

    VexaLanguageTraits {
        id: traits
        language: root.language
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
