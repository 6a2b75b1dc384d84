#pragma once

#include "screens/bank/match/match_rules.h"
#include "shell/page_stack.h"
#include "widgets/guard/dialog_dirt.h"
#include "widgets/guard/kept_form.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

class Btn;
class KeyedWrite;
class MoneyField;
class PlainLabel;
struct Allocation;
struct BankLine;
struct BankLineMatch;
struct Category;
struct Counterparty;
struct MatchSuggestion;
struct Services;

// The work page of one committed bank statement line: the line as the bank reported it with its links,
// the server's suggestions, a composer that links payments by hand, and posting the rest as a new
// record, reclassifying a suspense posting, settling through a transit account or unmatching. Its page
// result is whether any action succeeded or was queued for approval.
// What the user composed on it (the posting with its kind, counterparty, category, amounts and comment,
// a reclassification, the payments put together for a match) is kept when the window closes the page,
// and offered again ("Restore") when the same line's page opens.
class BankMatchScreen final : public QWidget, public PagePopGuard, public KeptForm
{
    Q_OBJECT

public:
    BankMatchScreen(Services &services, const BankLine &line, QWidget *parent = nullptr);
    ~BankMatchScreen() override;

    // Pushes the page for `line` on the page stack of `context` and waits for its result.
    static QCoro::Task<bool> open(QWidget *context, Services &services, BankLine line);

    bool mayPop() override;
    std::optional<Input> keptInput() const override;
    // The draft store key of this line's kept input.
    QString keptKey() const;
    // The page holds input the user composed.
    bool hasInput() const;
    // The offer's "Restore": the kept input back on the page.
    void restoreKept();

    const BankLine &line() const { return *m_line; }
    bool isChanged() const { return m_changed; }
    bool isBusy() const;
    // Posting a line as a new entry (or reclassifying one) is offered to a role that posts money.
    bool postsLines() const;
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    const std::vector<ComposedPart> &parts() const { return m_parts; }
    bool suggestionsLoaded() const;
    const QString &postType() const { return m_postType; }
    // Writes that have come back (done, refused or queued) since the page opened.
    int finishedWrites() const { return m_finishedWrites; }

    // Adds a payment to the composed match (see proposedPartAmount).
    void addPart(qint64 paymentId, const QString &label, Direction direction, const Money &amount);

Q_SIGNALS:
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Write { Match, Post, Settle, Unmatch };

    QCoro::Task<> load();
    QCoro::Task<> runWrite(Write write, std::shared_ptr<MatchSuggestion> settleWith, Money settleGross,
                           Money settleFee);
    QCoro::Task<> askPost();
    QCoro::Task<> askSettle(MatchSuggestion suggestion);
    QCoro::Task<> askUnmatch();
    QCoro::Task<> pickPayment();

    void useSuggestion(const MatchSuggestion &suggestion);
    void chooseType(const QString &type);
    void startReclass(const BankLineMatch &link);
    void refreshSums();
    void rebuild();
    Money rest() const;
    LinePostInput postInput() const;
    LinePostSums sums() const;

    QWidget *linePanel();
    QWidget *suggestPanel();
    QWidget *composer();
    QWidget *postPanel();
    QWidget *keptOffer();
    Json keptMap() const;
    void giveKept(const Json &map);
    // Marks the page busy in the session while it holds input.
    void syncMark();

    Services &m_services;
    std::unique_ptr<BankLine> m_line;
    std::unique_ptr<std::optional<std::vector<MatchSuggestion>>> m_suggestions;
    std::exception_ptr m_loadError;
    std::vector<ComposedPart> m_parts;
    // The page's writes on its line: one at a time, and after a lost answer only the same one again.
    KeyedWrite *m_write;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    bool m_changed = false;
    QString m_postType;
    std::unique_ptr<std::optional<Counterparty>> m_counterparty;
    std::optional<qint64> m_categoryId;
    std::optional<qint64> m_purchaseOrderId;
    std::unique_ptr<std::optional<BankLineMatch>> m_reclass;
    std::unique_ptr<std::vector<Category>> m_categories;
    std::unique_ptr<std::vector<Allocation>> m_allocations;
    // The entries an undone match left to reverse: id and number, as the journal names them.
    std::vector<std::pair<qint64, QString>> m_reversals;
    QString m_amountText;
    QString m_feeText;
    QString m_commentText;
    // Not an AsyncView: one load fills the suggestions, the categories and the fresh line of a page
    // whose match form stays on screen (with what was chosen) while it reloads.
    LoadRunner m_loads{this};
    bool m_leaving = false;
    bool m_wide = false;
    int m_finishedWrites = 0;

    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    QPointer<PlainLabel> m_sumLabel;
    QPointer<Btn> m_matchButton;
    QPointer<PlainLabel> m_calcLabel;
    QPointer<Btn> m_postButton;
    DirtyMarks m_marks;
    bool m_marked = false;
    // The composed input as the last posting or match the server queued for approval took it.
    std::optional<Json> m_queuedInput;
    QPointer<QWidget> m_keptOffer;
};

} // namespace orv
