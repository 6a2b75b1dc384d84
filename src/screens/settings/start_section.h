#pragma once

#include "api/models/opening_balance.h"
#include "api/models/settings_admin.h"
#include "screens/settings/settings_rules.h"
#include "widgets/async_view.h"
#include "widgets/load_runner.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <variant>

class QVBoxLayout;

namespace orv {

class KeyedWrite;

class MoneyText;
class TextLine;
struct Services;

// The opening balances as of the start date: the system's figures beside the actual ones, saved as
// a draft and approved by a second person. Every line keeps its sign: an amount the firm owes stays
// negative when it is shown, compared and saved.
class OpeningCard final : public QWidget
{
    Q_OBJECT

public:
    OpeningCard(Services &services, QDate startDate, std::function<void()> reloadStart, QWidget *parent = nullptr);

    // Loads again for another start date; the same date keeps everything, edits included.
    void setStartDate(const QDate &date);
    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> approve();

    const std::optional<OpeningDoc> &document() const { return m_doc; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QString &banner() const { return m_banner; }
    // The keyed writes of the save and of the approval: they alone hold the keys.
    const KeyedWrite &saveWrite() const;
    const KeyedWrite &approveWrite() const;
    OpeningEntry entry(const QString &key) const { return m_entries.value(key); }
    void setEntry(const QString &key, OpeningEntry entry);
    void setReason(const QString &key, const QString &reason);
    void setNote(const QString &note) { m_note = note; }
    // The inputs a save sends, or the banner text that stops it.
    std::variant<QList<OpeningLineInput>, QString> inputs() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill(const OpeningDoc &doc);
    void render();
    QWidget *lineRow(const OpeningLine &line, bool editable);
    void refreshDiff(const QString &key);

    Services &m_services;
    QDate m_startDate;
    std::function<void()> m_reloadStart;
    std::optional<OpeningDoc> m_doc;
    std::exception_ptr m_loadError;
    bool m_loading = true;
    bool m_started = false;
    bool m_busy = false;
    QHash<QString, OpeningEntry> m_entries;
    QHash<QString, QString> m_reasons;
    QString m_note;
    QString m_banner;
    KeyedWrite *m_saveWrite;
    KeyedWrite *m_approveWrite;
    LoadRunner m_loads{this};
    QVBoxLayout *m_body;
    QHash<QString, QPointer<QWidget>> m_diffCells;
    QHash<QString, QPointer<QWidget>> m_reasonFields;
};

// The start date of the books, chosen as a month and saved by an administrator until it is locked,
// and below it the opening balances of that date.
class StartSection final : public QWidget
{
    Q_OBJECT

public:
    explicit StartSection(Services &services, QWidget *parent = nullptr);

    AsyncView<AccountingSettings> *view() const { return m_view; }
    OpeningCard *opening() const { return m_opening; }
    const std::optional<QDate> &picked() const { return m_picked; }
    void pick(const QDate &date);
    void saveDate();

private:
    QCoro::Task<> runSaveDate(QDate date);
    QWidget *build(const AccountingSettings &settings);
    void render();

    Services &m_services;
    AsyncView<AccountingSettings> *m_view;
    std::optional<AccountingSettings> m_stored;
    std::optional<QDate> m_picked;
    bool m_busy = false;
    KeyedWrite *m_dateWrite;
    QPointer<QWidget> m_holder;
    OpeningCard *m_opening = nullptr;
    QVBoxLayout *m_column;
};

} // namespace orv
