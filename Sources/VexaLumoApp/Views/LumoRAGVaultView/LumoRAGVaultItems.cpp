/*
 * Converts the vault's fixed texts from standard strings to the QString members QML reads, one for
 * one, and adds the language's tag.
 */
#include "LumoRAGVaultItems.hpp"

namespace {

// Reads the bytes as UTF-8, so accented and non-Latin texts come through whole.
QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Members are initialized in the header's declaration order, whatever the order here, so keep the
// two alike. Inside the last initializer's parentheses, language is the parameter, which hides the
// member of that name.
LumoRAGVaultTextsItem::LumoRAGVaultTextsItem(const lumo_rag_vault::LumoRAGVaultTexts& texts,
                                             VexaLanguage language)
    : dropTitle(qtext(texts.dropTitle)),
      dropLine(qtext(texts.dropLine)),
      indexButton(qtext(texts.indexButton)),
      dropRefused(qtext(texts.dropRefused)),
      indexing(qtext(texts.indexing)),
      collectionsHeader(qtext(texts.collectionsHeader)),
      noCollections(qtext(texts.noCollections)),
      reindex(qtext(texts.reindex)),
      removeCollection(qtext(texts.removeCollection)),
      documentFilterPlaceholder(qtext(texts.documentFilterPlaceholder)),
      noDocumentsMatch(qtext(texts.noDocumentsMatch)),
      inspectHelp(qtext(texts.inspectHelp)),
      showInFileManager(qtext(texts.showInFileManager)),
      playgroundTitle(qtext(texts.playgroundTitle)),
      queryPlaceholder(qtext(texts.queryPlaceholder)),
      search(qtext(texts.search)),
      chunkFilterPlaceholder(qtext(texts.chunkFilterPlaceholder)),
      noChunksMatch(qtext(texts.noChunksMatch)),
      close(qtext(texts.close)),
      paneDivider(qtext(texts.paneDivider)),
      language(qtext(std::string(language.rawValue()))) {}
