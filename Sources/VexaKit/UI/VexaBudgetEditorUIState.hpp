// The app budget editor's state for QML: `VexaBudgetEditorUIState { store:
// VexaCreditsAccountStore; language: "tr" }` holds the panel's open state, the two cap fields as
// typed and the message line, and saves or clears the current app's caps through the store.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include "VexaKit/UI/VexaCreditsViewRules.hpp"

class VexaCreditsAccountStore;

class VexaBudgetEditorUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VexaCreditsAccountStore* store READ store WRITE setStore NOTIFY storeChanged)
    // A language code; empty is the interface language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded NOTIFY editorChanged)
    Q_PROPERTY(
        QString dailyLimitText READ dailyLimitText WRITE setDailyLimitText NOTIFY editorChanged)
    Q_PROPERTY(QString monthlyLimitText READ monthlyLimitText WRITE setMonthlyLimitText NOTIFY
                   editorChanged)
    // The message line: the input error or the success notice; empty for none.
    Q_PROPERTY(QString messageText READ messageText NOTIFY editorChanged)
    Q_PROPERTY(bool isMessageError READ isMessageError NOTIFY editorChanged)
    // A daily or monthly cap above 0 is stored.
    Q_PROPERTY(bool showsClear READ showsClear NOTIFY editorChanged)
    // A save or removal runs (this editor's or another's on the same store).
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY editorChanged)

public:
    explicit VexaBudgetEditorUIState(QObject* parent = nullptr);

    VexaCreditsAccountStore* store() const { return store_; }
    void setStore(VexaCreditsAccountStore* store);
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    bool isExpanded() const { return editor_.isExpanded; }
    QString dailyLimitText() const;
    void setDailyLimitText(const QString& text);
    QString monthlyLimitText() const;
    void setMonthlyLimitText(const QString& text);
    QString messageText() const;
    bool isMessageError() const { return editor_.isError(); }
    bool showsClear() const;
    bool isSaving() const;

    // The header button: opening loads the stored caps.
    Q_INVOKABLE void toggle();
    // Checks both fields and saves them as the current app's caps; bad input sends nothing.
    Q_INVOKABLE void saveCaps();
    // Removes the current app's budget.
    Q_INVOKABLE void clearCaps();

signals:
    void storeChanged();
    void languageChanged();
    void editorChanged();

private:
    std::optional<VexaAppBudgetStatus> storedBudget() const;
    void changed(const vexa_credits_views::BudgetEditor& before);

    QPointer<VexaCreditsAccountStore> store_;
    QString language_;
    vexa_credits_views::BudgetEditor editor_;
    // Only the answers to this editor's own requests are taken.
    bool awaitsSave_ = false;
    bool awaitsClear_ = false;
};
