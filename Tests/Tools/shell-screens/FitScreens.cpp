/*
 * Brings the studio to its minimum window size with long names or an open menu in it. prepare()
 * puts model names or collections into the view model before the window exists. ready() is made to
 * be called repeatedly: each call corrects the size, checks that the workspace has loaded and, for
 * a menu screen, moves the menu one step nearer to open and filled.
 */
#include "FitScreens.hpp"

#include <QQuickItem>

#include "ScreenItems.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoApp/Controllers/LumoStudioMenuBar.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowFrame.hpp"

namespace fit_screens {

namespace {

using shell_screens::findItem;

constexpr std::string_view kMenuScreen = "studio-menu-";

// The menu-bar menu a menu screen opens, or -1.
int menuIndex(const QString& screen) {
    // "studio-menu-2" loses its 12-character prefix and gives 2. A rest that is no number would
    // give 0, the value toInt returns on failure, and so the first menu.
    if (!screen.startsWith(QString::fromUtf8(kMenuScreen.data(), kMenuScreen.size()))) return -1;
    return screen.mid(static_cast<int>(kMenuScreen.size())).toInt();
}

// A collection without documents, named as a user might name a folder of many.
LumoRAGCollection emptyCollection(std::string name) {
    LumoRAGCollection made;
    made.id = vexa_json::makeUUID();
    made.name = std::move(name);
    // Built from made.name because name has already been moved from.
    made.rootPaths = {"/home/deniz/Documents/" + made.name};
    return made;
}

// The menu bar's menu at `index` (a Qt Quick Controls menu, a type of no public header).
QObject* menuAt(QQuickItem* bar, int index) {
    // Called by name with QVariant for argument and result, the signature of a function written in
    // QML. If the call fails, the variant stays invalid and the result is null.
    QVariant menu;
    QMetaObject::invokeMethod(bar, "menuAt", Q_RETURN_ARG(QVariant, menu), Q_ARG(QVariant, index));
    return menu.value<QObject*>();
}

}  // namespace

const QStringList& names() {
    static const QStringList all{"studio-minimum", "arena-long-names", "chat-long-collection",
                                 "studio-menu-0",  "studio-menu-1",    "studio-menu-2",
                                 "studio-menu-3"};
    return all;
}

void prepare(LumoStudioViewModel& studio, const QString& screen) {
    const bool turkish = studio.language() == VexaLanguage::tr;
    if (screen == "arena-long-names") {
        studio.arena()->setModels("hf.co/unsloth/DeepSeek-R1-Distill-Qwen-32B-GGUF:Q4_K_M",
                                  "hf.co/bartowski/Meta-Llama-3.1-70B-Instruct-GGUF:IQ2_XS");
        studio.setSelectedTab(LumoStudioTab::arena);
    }
    if (screen == "chat-long-collection") {
        LumoStudioVault& vault = *studio.vault();
        const LumoRAGCollection notes = emptyCollection(turkish ? "Notlar" : "Notes");
        const LumoRAGCollection archive =
            emptyCollection(turkish ? "Müşteri sözleşmeleri ve yönetmelikler arşivi 2019–2026 +3"
                                    : "Customer contracts and regulations archive 2019–2026 +3");
        // Each collection goes into the vault before the chat's toggle refers to it by id. The
        // long name comes second, after a short one, and ready() waits for collectionChip-1.
        for (const LumoRAGCollection& collection : {notes, archive}) {
            lumo_vault_test::mergeIndexResult(vault, collection, {});
            studio.conversations()->toggleRAGCollectionForCurrentChat(
                QString::fromStdString(collection.id));
        }
        studio.setSelectedTab(LumoStudioTab::chat);
    }
}

bool ready(LumoStudioViewModel& studio, QQuickWindow& window, const QString& screen) {
    const QSize minimum(lumo_studio_frame::kMinimumWidth, lumo_studio_frame::kMinimumHeight);
    // Compared on each call, so a size changed after the window was shown is put back.
    if (window.size() != minimum) window.resize(minimum);
    QQuickItem* workspace = findItem(window.contentItem(), "activeWorkspace");
    // The item property is null until the workspace's content has been created, so finding the
    // workspace alone is not enough.
    if (workspace == nullptr || workspace->property("item").value<QQuickItem*>() == nullptr)
        return false;
    if (screen == "arena-long-names") return studio.arena()->modelA().starts_with("hf.co/");
    if (screen == "chat-long-collection")
        return findItem(window.contentItem(), "collectionChip-1") != nullptr;
    const int index = menuIndex(screen);
    // studio-minimum ends here with -1: the right size and a loaded workspace are all it needs.
    if (index < 0) return true;
    QQuickItem* bar = findItem(window.contentItem(), "studioMenuBar");
    QObject* menu = bar != nullptr ? menuAt(bar, index) : nullptr;
    if (menu == nullptr) return false;
    if (!menu->property("opened").toBool()) {
        // Opened as a press on its title opens it: under the title, filled as it shows.
        auto* model = bar->property("menuModel").value<LumoStudioMenuBar*>();
        // The title is pressed when the model does not yet name this menu as open, so further
        // calls during the opening don't press it again. This call still returns false; a later
        // one sees the opened property.
        if (model != nullptr && model->openMenu() != index) model->pressTitle(index);
        return false;
    }
    // An open menu can still be empty, as it is filled while it shows.
    return menu->property("count").toInt() > 0;
}

}  // namespace fit_screens
