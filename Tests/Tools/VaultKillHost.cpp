// vault-kill-host DATA_FOLDER ACTION TARGET STEP: the studio over the data folder, whose vault
// adds the folder TARGET (ACTION "add"), re-indexes the collection named TARGET ("reindex") or
// deletes it ("delete"), and ends as a kill would end it (nothing cleaned up) when the save
// reaches STEP (0 to 4, LumoRAGStoreObserver::IndexSaveStep). Exit 0: ended at the step; 3: the
// save ended without reaching it; 4: it never ended; 2: bad arguments.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "Support/LumoStudioTestAccess.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoreObserver.hpp"

namespace {

using IndexSaveStep = LumoRAGStoreObserver::IndexSaveStep;

class StopAtStep final : public LumoRAGStoreObserver {
public:
    explicit StopAtStep(IndexSaveStep stop) : stop_(stop) {}
    void indexSaveStep(IndexSaveStep step) override {
        if (step == stop_) std::_Exit(0);
    }

private:
    const IndexSaveStep stop_;
};

int usage() {
    std::fprintf(stderr, "usage: vault-kill-host DATA_FOLDER add|reindex|delete TARGET STEP\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return usage();
    const std::string action = argv[2];
    const std::string target = argv[3];
    const int step = std::atoi(argv[4]);
    if (step < 0 || step > static_cast<int>(IndexSaveStep::finished)) return usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const vexa_qt::MainQueueExecutor mainQueue;

    LumoStudioViewModel studio(LumoStudioViewModel::Environment{.dataFolder = argv[1]});
    if (!QTest::qWaitFor([&] { return LumoStudioTestAccess::isDataLoaded(studio); }, 60'000))
        return 4;
    LumoStudioTestAccess::store(studio).rag().setObserver(
        std::make_shared<StopAtStep>(static_cast<IndexSaveStep>(step)));
    LumoStudioVault& vault = *studio.vault();
    bool saved = false;
    QObject::connect(&vault, &LumoStudioVault::indexSaved, [&] { saved = true; });
    const auto& collections = vault.ragCollections();
    const auto named =
        std::find_if(collections.begin(), collections.end(),
                     [&](const LumoRAGCollection& each) { return each.name == target; });
    if (action == "add") {
        vault.indexFolderOrFiles({target});
    } else if (named == collections.end()) {
        return usage();
    } else if (action == "reindex") {
        vault.reindexCollection(QString::fromStdString(named->id));
    } else if (action == "delete") {
        vault.deleteRAGCollection(named->id);
    } else {
        return usage();
    }
    return QTest::qWaitFor([&] { return saved; }, 120'000) ? 3 : 4;
}
