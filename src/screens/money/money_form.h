#pragma once

#include "api/json.h"
#include "api/models/accounts.h"
#include "api/models/debts.h"
#include "api/models/expenses.h"
#include "api/models/session.h"
#include "api/refs.h"
#include "shell/page_stack.h"
#include "widgets/guard/kept_form.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <map>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace orv {

class AccountPicker;
class AmountInput;
class Btn;
class CounterpartyField;
class KeyedWrite;
class DateField;
class OrvApi;
class FieldBox;
class InfoBanner;
class PlainLabel;
class SegmentTabsBase;
class SelectFieldBase;
class TextLine;
struct AmountReading;
struct Services;

// What a caller fills in before the form opens: a server draft to continue, or a type and the
// counterparty (and purchase order) it is about.
struct MoneyFormPreset
{
    std::optional<DraftInfo> draft{};
    std::optional<OperationType> type{};
    std::optional<Counterparty> customer{};
    std::optional<Counterparty> supplier{};
    std::optional<qint64> purchaseOrderId{};
};

// The page on which one money entry is posted into a cashbox or bank account: the type, the
// counterparty and its open orders, the amount, date, account, method, category and comment, a preview
// beside them, local and server drafts, and the post through the session's stored-command protocol with
// one idempotency key for the page's whole life (a continued server draft brings its own).
//
// The page closes with true when the entry was posted or went to approval, with the phone
// confirmation's result after one, and with false when it was left or saved as a draft.
class MoneyFormScreen final : public QWidget, public PagePopGuard, public KeptForm
{
    Q_OBJECT
public:
    MoneyFormScreen(Services &services, Direction direction, MoneyFormPreset preset = {},
                    QWidget *parent = nullptr);
    ~MoneyFormScreen() override;

    // Pushes a new form on the page stack that holds `context` and waits until it closes: true when
    // the caller is to reload its data. The title defaults to the direction's.
    static QCoro::Task<bool> open(QWidget *context, Services &services, Direction direction,
                                  MoneyFormPreset preset = {}, QString title = {});
    static QString titleFor(Direction direction);

    // The kinds a form of the direction offers the signed-in user (`Capabilities::moneyKinds`).
    static std::vector<OperationType> kindsFor(const Services &services, Direction direction);
    // The payment methods of an account: bank only in bank-only mode, cash for a cashbox, else bank,
    // card and click.
    static std::vector<PayMethod> methodsFor(const Account &account, bool bankOnly);
    // Spreads `amount` over the debts in order: each takes what is left up to its debt.
    static std::vector<Money> autoAllocation(const Money &amount, const std::vector<Money> &debts);

    bool mayPop() override;
    // Kept under a key of its own beside the saved local draft's: the next form of this direction offers
    // each ("Restore"). A form taken back from the saved draft is kept over that draft.
    std::optional<Input> keptInput() const override;

    // State read by tests and by the page's own parts.
    Direction direction() const { return m_direction; }
    OperationType type() const { return m_type; }
    const std::optional<Counterparty> &counterparty() const { return m_counterparty; }
    const std::optional<Account> &account() const { return m_account; }
    PayMethod method() const { return m_method; }
    const QDate &date() const { return m_date; }
    std::optional<qint64> categoryId() const { return m_categoryId; }
    // The keyed write of the post (and the drafts that carry its key): it alone holds the key.
    const KeyedWrite &keyedWrite() const;
    const std::optional<DraftInfo> &serverDraft() const { return m_serverDraft; }
    bool isLoading() const { return m_loading; }
    bool isLoadingItems() const { return m_loadingItems; }
    bool isBusy() const;
    bool isDirty() const { return m_dirty; }
    const std::optional<QString> &formError() const { return m_formError; }
    const std::map<QString, QString> &fieldErrors() const { return m_fieldErrors; }
    std::optional<QString> fieldError(const QString &field) const;
    const std::vector<Account> &shownAccounts() const { return m_accounts; }
    const std::vector<SupplierPo> &purchaseOrders() const { return m_pos; }
    std::optional<qint64> purchaseOrderId() const { return m_poId; }
    bool keepAdvance() const { return m_keepAdvance; }
    int allocationRowCount() const { return int(m_rows.size()); }
    AmountInput *allocationField(int row) const;
    Money allocationPay(int row) const;
    // The open debt of the row's order as the form shows it.
    Money allocationDebt(int row) const;
    Money allocated() const;
    Money unallocated() const;
    // The amount as the field reads it; zero when blank or not an amount.
    Money amountValue() const;
    QString draftKey() const;
    // Where the input the window kept when it closed the form is: apart from the saved draft.
    QString keptKey() const { return QStringLiteral("kept.") + draftKey(); }
    // The form as a map of text and number values (the local draft).
    Json snapshot() const;

    // Actions of the page's controls, for tests and shortcuts.
    void chooseType(OperationType type);
    void chooseCounterparty(const std::optional<Counterparty> &counterparty);
    void chooseAccount(const Account &account);
    void chooseMethod(PayMethod method);
    void chooseDate(const QDate &date);
    // The firm's day moved on under the open form: the date field's range follows it, and a date it
    // can no longer book is said, with today offered in its place (dateUnbookable, takeToday).
    void followFirmDay();
    // Whether the date held can no longer be booked with the chosen account: a cash entry dated
    // another day than today, or a day outside the back-dating window.
    bool dateUnbookable() const;
    // Today's date in place of one that can no longer be booked; everything else typed stays.
    void takeToday();
    void chooseCategory(qint64 id);
    void choosePurchaseOrder(std::optional<qint64> id);
    void setKeepAdvance(bool keep);
    void runAutoAllocate();
    bool validate();
    void post();
    // Ctrl+S and the footer button: ignored while a post or a save runs.
    void saveDraft();
    void restore(const Json &map);

    AmountInput *amountField() const { return m_amount; }
    QPlainTextEdit *commentField() const { return m_comment; }
    QLineEdit *docField() const { return m_doc; }
    QLineEdit *freeNameField() const { return m_free; }
    Btn *postButton() const { return m_postBtn; }

Q_SIGNALS:
    // After every change of what the page shows.
    void stateChanged();

private:
    // A counterparty's open items: a customer's unpaid orders or a supplier's unpaid purchase orders.
    struct OpenItems
    {
        std::vector<DebtOrder> orders;
        std::vector<SupplierPo> pos;
    };
    // The figures the form shows beside what the user types: the accounts' balances and the chosen
    // counterparty's open items (the debts the allocation stands on), read again after a write.
    struct Figures
    {
        std::vector<Account> cashboxes;
        std::vector<Account> banks;
        OpenItems items;
        // Whose open items these are: only while the same counterparty and kind stay chosen do they count.
        std::optional<Counterparty> counterparty;
        OperationType type = OperationType::CustomerIn;
    };
    // What the form opens with; the preset counterparty's open items come with it.
    struct Opening
    {
        std::vector<Account> cashboxes;
        std::vector<Account> banks;
        std::vector<Category> categories;
        std::optional<qint64> backdate;
        OpenItems items;
    };

    // Opening and loading.
    QCoro::Task<> init();
    static QCoro::Task<Opening> fetchOpening(OrvApi *api, std::optional<Counterparty> counterparty,
                                             OperationType type);
    void finishOpening(std::exception_ptr failure);
    void applyLoaded(std::vector<Account> cashboxes, std::vector<Account> banks, std::vector<Category> categories);
    void onFirmChanged();
    // The accounts the current kind may use, in the firm chosen; keeps the chosen account when it is
    // still there, else takes `preferred`, else the first bank account, else the first.
    void refitAccounts(std::optional<qint64> preferred);
    void syncMethod();
    QCoro::Task<> loadOpenItems();
    // Open items a load fails to get stay empty: the entry can still be posted without them.
    static QCoro::Task<OpenItems> fetchOpenItems(OrvApi *api, std::optional<Counterparty> counterparty,
                                                 OperationType type);
    void applyOpenItems(OpenItems items);
    void clearOpenItems();
    // A write moved the books: the balances and debts shown are read again, and nothing typed changes.
    void readFiguresAgain();
    static QCoro::Task<Figures> fetchFigures(OrvApi *api, std::optional<Counterparty> counterparty,
                                             OperationType type);
    void applyFigures(Figures figures);

    // Building and redrawing.
    void buildPage();
    QWidget *buildFormPanel();
    void buildTypeChips();
    void rebuildCounterparty();
    void rebuildDate();
    void rebuildMethods();
    void rebuildCategory();
    void rebuildAllocation();
    void rebuildPurchaseOrders();
    void refreshAllocation();
    void refreshPreview();
    void refreshDraftBanner();
    void showStoredBanner(QPointer<QWidget> &banner, const QString &key, bool kept);
    void refresh();
    // Something the user changed: the form becomes dirty, and the error shown under the changed field
    // (`field`, the key of m_fieldErrors) goes, since it spoke of the value that was there before.
    void touch(const QString &field = QString());
    // The same for typed text that nothing else on the form shows: redraws only when the dirty state
    // or the field's error changes, so typing costs the same however long the text is.
    void touchText(const QString &field = QString());
    void placePanels();

    // Posting and drafts.
    QCoro::Task<> runPost();
    QCoro::Task<> runSaveDraft();
    QCoro::Task<> confirmLeave();
    void requestPop();
    void deleteServerDraftLater(const std::optional<DraftInfo> &draft);
    QString commandTitle() const;

    bool needsCounterparty() const;
    bool hasCategory() const;
    bool hasFreeName() const;
    std::optional<CounterpartyType> cpType() const;
    bool expenseSupplier() const;
    bool bankOnly() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct OrderAlloc
    {
        DebtOrder order;
        AmountInput *field = nullptr;
        TextLine *after = nullptr;
    };

    Services &m_services;
    Direction m_direction;
    MoneyFormPreset m_preset;

    OperationType m_type;
    std::optional<Counterparty> m_counterparty;
    std::vector<Account> m_loadedCashboxes;
    std::vector<Account> m_loadedBanks;
    std::vector<Account> m_allAccounts;
    std::vector<Account> m_accounts;
    std::optional<Account> m_account;
    PayMethod m_method = PayMethod::Cash;
    QDate m_date;
    qint64 m_backdateDays = 365;
    std::optional<qint64> m_categoryId;
    std::vector<Category> m_categories;
    std::vector<OrderAlloc> m_rows;
    std::vector<SupplierPo> m_pos;
    std::optional<qint64> m_poId;
    bool m_keepAdvance = false;
    // A restored snapshot's amounts per order, put in once the open items are there (instead of the
    // automatic spread).
    std::optional<Json> m_restoredAlloc;
    bool m_loading = true;
    bool m_loadingItems = false;
    bool m_savingDraft = false;
    bool m_leaving = false;
    bool m_asking = false;
    bool m_dirty = false;
    // The entry was posted: the page only closes now, and nothing it holds goes again.
    bool m_posted = false;
    std::optional<QString> m_formError;
    std::map<QString, QString> m_fieldErrors;
    // The post: after a lost answer the form stays as it was sent until the same post is answered.
    KeyedWrite *m_write = nullptr;
    std::optional<DraftInfo> m_serverDraft;
    std::exception_ptr m_loadError;
    // A newer open-items load or opening drops the answer of an older one (an older selection).
    // Not AsyncViews: these loads fill the form's inputs and choices while the form itself stays on
    // screen with what was typed, which a view that swaps its content for a loading box would lose.
    LoadRunner m_itemLoads{this};
    LoadRunner m_initLoads{this};
    LoadRunner m_figureLoads{this};

    QStackedWidget *m_states = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_errorPage = nullptr;
    QWidget *m_contentPage = nullptr;
    QWidget *m_formPanel = nullptr;
    QBoxLayout *m_panels = nullptr;
    QWidget *m_previewFrame = nullptr;
    QVBoxLayout *m_previewColumn = nullptr;
    QWidget *m_copyLastBtn = nullptr;
    QVBoxLayout *m_draftBannerSlot = nullptr;
    QPointer<QWidget> m_draftBanner;
    QPointer<QWidget> m_keptBanner;
    // The form's input was taken back from the saved draft (its lock input replaces that draft).
    bool m_fromSavedDraft = false;

    QWidget *m_typeRow = nullptr;
    std::vector<std::pair<OperationType, Btn *>> m_typeChips;
    QVBoxLayout *m_cpSlot = nullptr;
    FieldBox *m_cpBox = nullptr;
    CounterpartyField *m_cpField = nullptr;
    QLineEdit *m_free = nullptr;
    AmountInput *m_amount = nullptr;
    FieldBox *m_amountBox = nullptr;
    QVBoxLayout *m_dateSlot = nullptr;
    DateField *m_dateField = nullptr;
    FieldBox *m_dateBox = nullptr;
    InfoBanner *m_dayBanner = nullptr;
    QVBoxLayout *m_allocSlot = nullptr;
    QWidget *m_allocPanel = nullptr;
    TextLine *m_allocRest = nullptr;
    QCheckBox *m_keepAdvanceBox = nullptr;
    PlainLabel *m_allocError = nullptr;
    QVBoxLayout *m_poSlot = nullptr;
    SelectFieldBase *m_poSelect = nullptr;
    AccountPicker *m_accountPicker = nullptr;
    FieldBox *m_accountBox = nullptr;
    QVBoxLayout *m_methodSlot = nullptr;
    QWidget *m_methodBox = nullptr;
    SegmentTabsBase *m_methodTabs = nullptr;
    QVBoxLayout *m_categorySlot = nullptr;
    FieldBox *m_categoryBox = nullptr;
    SelectFieldBase *m_categorySelect = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    FieldBox *m_commentBox = nullptr;
    QLineEdit *m_doc = nullptr;
    InfoBanner *m_formErrorBanner = nullptr;

    TextLine *m_footerText = nullptr;
    Btn *m_cancelBtn = nullptr;
    Btn *m_draftBtn = nullptr;
    Btn *m_postBtn = nullptr;
};

} // namespace orv
