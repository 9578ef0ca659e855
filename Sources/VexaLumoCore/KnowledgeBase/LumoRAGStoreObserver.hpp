// What the knowledge-base store tells whoever watches its work: the points between the writes of
// an index save, and each read of the whole chunks file. Set on LumoRAGStore by the owner of the
// store (the command-line client's index command, the studio); the tests stop a save or count the
// reads by it.
#pragma once

class LumoRAGStoreObserver {
public:
    // The points between the writes of an index save, in their order.
    enum class IndexSaveStep {
        chunksWritten,              // the new chunks file is complete beside the old one
        pendingCollectionsWritten,  // the collections that go with it are kept beside both
        chunksReplaced,
        collectionsReplaced,
        finished,  // the kept collections are gone
    };

    virtual ~LumoRAGStoreObserver() = default;

    // Called on the saving thread at each step; an observer may end the process there, as a kill
    // would. An observer that only counts reads leaves it as it is.
    virtual void indexSaveStep(IndexSaveStep) {}
    // Called each time the chunks file is decoded whole, or its cache read with every posting.
    virtual void wholeChunksRead() {}
};
