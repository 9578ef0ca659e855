// Message rows on the violet ground, in the settings' language: a user message, an answer with
// its opened reasoning, a code block, citations and final metrics, and an answer that is still
// streaming. Citations and metrics are handed in by shell-screens.
import QtQuick
import QtQuick.Window
import VexaKit
import VexaLumo

Window {
    id: window
    width: 860
    height: 620
    visible: true
    title: "VexaLumo messages"

    VexaGroundBackground {
        palette: "deepViolet"
    }

    Column {
        x: 24
        y: 24
        width: window.width - 48
        spacing: 16

        LumoMessageRowView {
            objectName: "userRow"
            width: parent.width
            role: "user"
            content: LumoStudio.settings.language === "tr"
                     ? "Bu klasördeki **betikleri** nasıl çalıştırırım?"
                     : "How do I run the **scripts** in this folder?"
            language: LumoStudio.settings.language
        }
        LumoMessageRowView {
            objectName: "answerRow"
            width: parent.width
            role: "assistant"
            reasoningContent: "The user asks about scripts/.\nCheck the README first, then the test runner.\nMention the build folder argument."
            content: LumoStudio.settings.language === "tr"
                     ? "Betikler `scripts/` altında. Önce **derleyin**, sonra testleri çalıştırın:\n```bash\ncmake --build build -j3\nscripts/run-tests build -R Lumo\n```\nAyrıntılar için [belgelere](https://trelvin.example/docs) bakın; <img src=x> olduğu gibi kalır."
                     : "The scripts live in `scripts/`. **Build** first, then run the tests:\n```bash\ncmake --build build -j3\nscripts/run-tests build -R Lumo\n```\nSee the [docs](https://trelvin.example/docs) for *every* option; <img src=x> stays text."
            language: LumoStudio.settings.language
            canRegenerate: true
        }
        LumoMessageRowView {
            objectName: "streamingRow"
            width: parent.width
            role: "assistant"
            isStreaming: true
            reasoningContent: "Looking at the folder layout…"
            liveTTFTMs: 412.4
            liveTokensPerSecond: 38.25
            language: LumoStudio.settings.language
        }
    }
}
