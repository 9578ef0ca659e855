// A stepper row of the settings sheet bound to one whole-number field of the studio's settings:
// a click writes the stepped value and saves; a stored value off the range shows as stored.
import QtQuick
import VexaKit
import VexaLumo

LumoGlassStepperRow {
    id: root
    // "maxTokens", "ragTopK", "ragChunkChars" or "ragChunkOverlap": names both the settings field
    // and its bounds and step.
    property string field
    property LumoSettingsUIState uiState

    readonly property var spec: uiState.stepper(field, uiState.revision)
    readonly property int stored: uiState.stepperValue(field, uiState.revision)

    objectName: "stepper-" + field
    title: spec.title
    subtitle: spec.subtitle
    unit: spec.unit
    lower: spec.lower
    upper: spec.upper
    step: spec.step
    value: stored
    // A click assigns the value and so ends the binding: write it, then follow the settings again.
    onValueChanged: {
        if (value === stored) return
        uiState.setStepperValue(field, value)
        value = Qt.binding(() => root.stored)
    }
}
