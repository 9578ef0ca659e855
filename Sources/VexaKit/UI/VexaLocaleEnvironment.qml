// Carries an interface language into a view tree's locale: the controls inside format numbers
// and dates as the language's tag says. VexaLocaleEnvironment { language: "pt-BR"; Text { … } }
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

Control {
    id: root

    property string language: "en"
    default property alias content: holder.data
    readonly property string localeIdentifier: traits.localeIdentifier

    padding: 0
    // Inherited by every control inside.
    locale: Qt.locale(traits.localeIdentifier)

    VexaLanguageTraits {
        id: traits
        language: root.language
    }

    contentItem: Item {
        id: holder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
