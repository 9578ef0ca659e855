// `LumoStudio.indexLinkPrompt`: the question the studio asks before it indexes a folder or file
// that a "vexalumo:" link named, since any web page can send one. It holds the one target
// waiting for an answer and the dialog's texts; the studio window's dialog shows while one waits.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "LumoIndexLinkRules.hpp"
#include "LumoStudioAreaContext.hpp"

class LumoIndexLinkPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    // The target's full path, shown as shownPath gives it; empty while nothing waits.
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString indexTitle READ indexTitle NOTIFY changed)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY changed)

public:
    // `index` indexes the target once the user agrees (the vault).
    LumoIndexLinkPrompt(LumoStudioAreaContext context,
                        std::function<void(const std::filesystem::path&)> index);

    // Checks the path a link named (its "~" expanded) and asks about it, or shows why it is
    // refused as an error toast. While one target waits, a later link is not asked about: its
    // dialog would take the place of the one the user is answering.
    void ask(const std::filesystem::path& path);
    const std::optional<lumo_index_link::Target>& waiting() const { return waiting_; }

    bool isShown() const { return waiting_.has_value(); }
    QString path() const;
    QString title() const { return QString::fromStdString(texts().title); }
    QString message() const { return QString::fromStdString(texts().message); }
    QString indexTitle() const { return QString::fromStdString(texts().index); }
    QString cancelTitle() const { return QString::fromStdString(texts().cancel); }

    // Index: the target goes to the vault's indexing. Cancel: nothing is read. Both close it.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    // The waiting target or the language changed.
    void changed();

private:
    lumo_index_link::PromptTexts texts() const;

    const LumoStudioAreaContext context_;
    const std::function<void(const std::filesystem::path&)> index_;
    std::optional<lumo_index_link::Target> waiting_;
};
