// Writes pictures of the bank section to the folder named by ORV_SNAP_DIR, for a person to look at:
// the movements with the account cards and the alert banner, the section without statement import,
// the imports and lines lists, the reconciliation (reconciled and unconfirmed) and the summary by firm
// (with data, failed, empty), in Uzbek, Russian and English. Without the variable the test does nothing.
#include "cashbook_fixture.h"
#include "api/models/accounts.h"
#include "api/models/bank_recon.h"
#include "lang_guard.h"
#include "screens/bank/bank_alert_banner.h"
#include "screens/bank/bank_firms_view.h"
#include "screens/bank/bank_lines_view.h"
#include "screens/bank/bank_recon_view.h"
#include "screens/bank/bank_screen.h"
#include "shell/shell_controller.h"
#include "theme/orv_theme.h"
#include "wait.h"
#include "widgets/async_view.h"

#include <QDir>

namespace bank_snapshots_test {

using namespace orv;
using namespace orv::test;

// Read again at each call. An unset variable and one set to nothing both come back as an empty
// string, which SetUp takes as the sign to skip.
QString bankSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// Waits for running animations, lets the event loop handle what they left behind, then grabs the
// widget as it is drawn. The order matters: a grab taken earlier could catch a tab selection half
// way. The extension in the file name selects PNG, and a picture of the same name from an earlier
// run is written over.
void saveBankSnap(QWidget *w, const QString &name)
{
    // The tab row slides its selection over 140 ms.
    orv::test::waitForAnimations();
    QCoreApplication::processEvents();
    w->grab().save(QDir(bankSnapDir()).filePath(name + QStringLiteral(".png")));
}

// Wraps a list answer the way the paged lists receive it: the rows under "data", paging and totals
// under "meta". Answers without paging go through ShellApi::data instead.
Json bankPage(const Json &rows, const Json &meta)
{
    Json body = Json::object();
    body["data"] = rows;
    body["meta"] = meta;
    return body;
}

// Three accounts that differ on purpose: an ordinary one, one that can neither receive nor pay,
// and one in dollars. Id 2 must stay first and keep its id, since the test taps "bank:2" and
// builds the separate reconciliation from element 0.
const char *const kSnapAccounts = R"([
    {"id": 2, "name": "Kapitalbank asosiy", "balance": "184250000.00", "currency": "UZS", "bank_name": "Kapitalbank",
     "account_masked": "2020 8000 •••• 4417", "mfo": "01158"},
    {"id": 3, "name": "Ipoteka hisob", "balance": "12500400.50", "currency": "UZS", "bank_name": "Ipoteka bank",
     "account_masked": "2020 8000 •••• 0912", "can_receive": false, "can_pay": false},
    {"id": 5, "name": "Valyuta hisobi", "balance": "15230.75", "currency": "USD", "bank_name": "Hamkorbank",
     "account_masked": "2020 8840 •••• 1200"}])";

// An incoming payment, a bank fee without a counterparty and a reversed supplier payment. The page
// totals in SetUp are written by hand to fit these rows: out is 18 500 + 7 340 000 = 7 358 500,
// with the reversed row counted. Change an amount here and the totals there need the same change.
const char *const kSnapMoney = R"([
    {"id": 501, "number": "BN-501", "operation_type": "customer_in", "direction": "in", "amount": "24500000.00",
     "method": "bank", "account": {"type": "bank", "id": 2, "name": "Kapitalbank asosiy"}, "date": "2025-03-14",
     "status": "posted", "counterparty": {"type": "customer", "id": 3, "name": "Qurilish Savdo MChJ"},
     "comment": "Shartnoma 17 boʻyicha"},
    {"id": 502, "number": "BN-502", "operation_type": "bank_fee_out", "direction": "out", "amount": "18500.00",
     "method": "bank", "account": {"type": "bank", "id": 2, "name": "Kapitalbank asosiy"}, "date": "2025-03-13",
     "status": "posted", "comment": "Hisob yuritish komissiyasi"},
    {"id": 503, "number": "BN-503", "operation_type": "supplier_out", "direction": "out", "amount": "7340000.00",
     "method": "bank", "account": {"type": "bank", "id": 3, "name": "Ipoteka hisob"}, "date": "2025-03-12",
     "status": "reversed", "counterparty": {"type": "supplier", "id": 9, "name": "Qogʻoz Invest"}}])";

const char *const kSnapLines = R"([
    {"id": 901, "account": {"type": "bank", "id": 2, "name": "Kapitalbank asosiy"}, "date": "2025-03-13",
     "direction": "in", "amount": "2350000.00", "matched_amount": "0.00", "status": "unmatched", "doc_number": "PP-777",
     "counterparty": "«Nurafshon Savdo» MChJ", "purpose": "Hisob-faktura 1182 boʻyicha toʻlov"},
    {"id": 902, "account": {"type": "bank", "id": 2, "name": "Kapitalbank asosiy"}, "date": "2025-03-13",
     "direction": "in", "amount": "5000000.00", "matched_amount": "3000000.00", "status": "partial",
     "doc_number": "PP-104", "counterparty": "Qurilish Savdo MChJ", "purpose": "Buyurtma uchun toʻlov"},
    {"id": 903, "account": {"type": "bank", "id": 2, "name": "Kapitalbank asosiy"}, "date": "2025-03-13",
     "direction": "out", "amount": "18500.00", "matched_amount": "18500.00", "status": "matched", "doc_number": "K-13",
     "counterparty": "", "purpose": "Hisob yuritish komissiyasi"}])";

// A finished import whose counts add up (40 valid + 1 rejected + 1 duplicate = 42) and one still
// waiting for its columns to be mapped, which has no rows and no period yet.
const char *const kSnapImports = R"([
    {"id": 44, "status": "committed", "format": "csv", "file_name": "vipiska_2025-03-13.csv", "created_by": "Ana Karimova",
     "created_at": "2025-03-14T09:10:00+05:00", "account": {"type": "bank", "id": 2, "name": "Kapitalbank asosiy"},
     "rows": {"total": 42, "valid": 40, "rejected": 1, "duplicate": 1},
     "validation": {"period": {"from": "2025-03-01", "to": "2025-03-13"}}},
    {"id": 43, "status": "needs_mapping", "format": "xlsx", "file_name": "mart.xlsx", "created_by": "Ana Karimova",
     "created_at": "2025-03-13T17:40:00+05:00", "account": {"type": "bank", "id": 3, "name": "Ipoteka hisob"},
     "rows": {"total": 0}}])";

// The figures agree with each other: 150 000 000 + 52 000 000 - 17 750 000 = 184 250 000 on the
// statement, and 184 250 000 - 181 918 500 leaves the difference of 2 331 500. The unmatched lines
// explain it: 2 350 000 in less 18 500 out. Ages are counted to 14 March. The J delimiter is
// needed because the formula text ends in a bracket followed by a quote, which would close a plain
// raw string.
const char *const kSnapRecon = R"J({"statement_opening": "150000000.00", "statement_closing": "184250000.00",
    "statement_in": "52000000.00", "statement_out": "17750000.00", "book_opening": "150000000.00",
    "book_closing": "181918500.00", "in_transit": "0.00", "fees_unposted": "18500.00", "difference": "2331500.00",
    "status": "unreconciled", "statement_check": "ok", "statement_lines": 42,
    "formula": "Farq = koʻchirma oxiri − (kitob oxiri + moslashtirilmagan − yoʻldagi)",
    "unmatched": [{"line_id": 901, "date": "2025-03-13", "amount": "2350000.00", "direction": "in", "age_days": 1,
                   "doc_number": "PP-777", "counterparty": "«Nurafshon Savdo» MChJ", "category": "unmatched",
                   "reason": "Mijoz topilmadi"},
                  {"line_id": 903, "date": "2025-03-05", "amount": "18500.00", "direction": "out", "age_days": 9,
                   "doc_number": "K-5", "category": "fee_unposted", "owner": "Ana Karimova"}],
    "outstanding": [{"number": "BN-498", "date": "2025-03-10", "amount": "1200000.00", "direction": "out",
                     "age_days": 4, "reason": "Bankda koʻrinmadi"}]})J";

class BankSnapshots : public CashbookTest
{
protected:
    // Registers the fixed answers for the addresses the bank section reads. Most replies are
    // constant; the reconciliation and the firm summary come from members, so the test can change
    // them between screens.
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so without the variable no folder is made, the
        // theme is left alone and the base fixture is not started.
        if (bankSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        // Creates missing parent folders as well and does nothing when the folder is already
        // there.
        QDir().mkpath(bankSnapDir());
        OrvTheme::light().apply(*qApp);
        CashbookTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/accounting/bank-accounts"),
                    [](const HttpRequest &) { return ShellApi::data(Json::parse(kSnapAccounts)); });
        s.server.on(QStringLiteral("GET /v1/accounting/money"), [](const HttpRequest &) {
            return FakeReply::json(200, bankPage(Json::parse(kSnapMoney), Json::parse(R"({"page": 1, "per_page": 25,
                "total": 3, "page_totals": {"in": "24500000.00", "out": "7358500.00"},
                "totals": {"in": "52000000.00", "out": "17750000.00"}})")));
        });
        // The sums match kSnapLines: in is 2 350 000 + 5 000 000 = 7 350 000. Page totals and
        // overall totals are equal because the three rows are the whole list.
        s.server.on(QStringLiteral("GET /v1/accounting/bank-lines"), [](const HttpRequest &) {
            return FakeReply::json(200, bankPage(Json::parse(kSnapLines), Json::parse(R"({"page": 1, "per_page": 25,
                "total": 3, "page_totals": {"in": "7350000.00", "out": "18500.00", "unmatched_in": "4350000.00", "unmatched_out": "0.00"},
                "totals": {"in": "7350000.00", "out": "18500.00", "unmatched_in": "4350000.00", "unmatched_out": "0.00"}})")));
        });
        s.server.on(QStringLiteral("GET /v1/accounting/bank-imports"), [](const HttpRequest &) {
            return FakeReply::json(200, bankPage(Json::parse(kSnapImports),
                                                 Json::parse(R"({"page": 1, "per_page": 25, "total": 2})")));
        });
        // Four alerts, so the banner is drawn with more than one entry. Between them they cover a
        // negative and a positive difference, an empty firm and, in the last one, no "as_of" date.
        s.server.on(QStringLiteral("GET /v1/accounting/bank-alerts"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(R"([
                {"account": "Kapitalbank asosiy", "firm": "Orvanta Print", "as_of": "2025-03-13",
                 "statement_balance": "184250000.00", "system_balance": "181918500.00", "difference": "-2331500.00"},
                {"account": "Ipoteka hisob", "firm": "", "as_of": "2025-03-13", "statement_balance": "12500400.50",
                 "system_balance": "12400400.50", "difference": "100000.00"},
                {"account": "Hamkor", "firm": "Orvanta Print", "as_of": "2025-03-12", "statement_balance": "1.00",
                 "system_balance": "0.00", "difference": "1.00"},
                {"account": "Asaka", "firm": "", "statement_balance": "5.00", "system_balance": "0.00", "difference": "5.00"}])"));
        });
        // The member is read when the request arrives, not when the handler is registered.
        // Assigning recon therefore changes the next answer, and has to be done before the view
        // asks for it.
        s.server.on(QStringLiteral("GET /v1/accounting/bank-reconciliation"),
                    [this](const HttpRequest &) { return ShellApi::data(recon); });
        // Returns a whole reply rather than a body, so the test can also put an error status here.
        s.server.on(QStringLiteral("GET /v1/accounting/bank-firm-summary"), [this](const HttpRequest &) {
            return firms;
        });
    }

    // Starts from a copy of the fixture's caps on each call, so a call with false leaves nothing
    // behind from an earlier call with true. The bank feature itself stays enabled both times; the
    // import flag is what changes.
    void setBank(bool import)
    {
        Capabilities next = caps;
        Feature bank;
        bank.enabled = true;
        bank.flags.insert(QStringLiteral("import"), import);
        next.features.insert(QStringLiteral("bank"), bank);
        s.refreshCaps(next);
    }

    ShellController shell{true};
    Json recon = Json::parse(kSnapRecon);
    FakeReply firms = fullFirms();

    // The first firm adds up across its accounts: 48 000 000 + 4 000 000 = 52 000 000 in, of which
    // 44 650 000 is matched and 7 350 000 is not. The second gives amounts as numbers instead of
    // strings, one of them negative, and leaves out the unmatched sum and the accounts, so the
    // view is also drawn from a sparse answer.
    static FakeReply fullFirms()
    {
        return ShellApi::data(Json::parse(R"({"firms": [
        {"firm_id": 1, "firm_name": "Orvanta Print MChJ", "in_lines": 38, "in_open_lines": 4,
         "in_total": "52000000.00", "in_matched": "44650000.00", "in_unmatched": "7350000.00", "out_total": "17750000",
         "accounts": [{"name": "Kapitalbank asosiy", "in_total": "48000000", "in_matched": "41000000", "in_unmatched": "7000000"},
                      {"name": "Ipoteka hisob", "in_total": "4000000", "in_matched": "3650000", "in_unmatched": "350000"}]},
        {"firm_id": 2, "firm_name": "Orvanta Savdo", "in_lines": 2, "in_open_lines": 0,
         "in_total": -999.99, "in_matched": 0, "out_total": "0"}]})"));
    }
};

const AppLang kBankSnapLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

// Walks one BankScreen through its tabs, then shows single views with altered answers, then the
// screen without import, and repeats this for each language. A picture is taken after the awaited
// data has arrived and the window has settled; an ASSERT that fails ends the test, so later
// pictures are not written.
TEST_F(BankSnapshots, SectionTabsReconciliationAndFirms)
{
    for (AppLang lang : kBankSnapLangs) {
        LangGuard guard(lang);
        // Keeps the languages apart in one folder; without it each pass would write over the
        // pictures of the pass before.
        const QString suffix = QStringLiteral("-") + code(lang);
        // A fixed size keeps pictures from different runs comparable.
        window.resize(1400, 900);

        setBank(true);
        // The previous pass ends with a one-firm answer in this member, so the full summary has to
        // be put back before a new screen is opened.
        firms = fullFirms();
        auto *screen = new BankScreen(s.services, &shell, BankHooks());
        showRoot(screen);
        // The list, the banner and the account cards are checked separately, since having one of
        // them does not mean the others have arrived. The list pointer is tested too, because the
        // lookup by object name may find nothing yet.
        ASSERT_TRUE(waitUntil([&] {
            auto *list = screen->findChild<DataListPageBase *>(QStringLiteral("bank-all"));
            return list && list->hasPage() && screen->banner()->isLoaded() && !screen->bankAccounts().empty();
        }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-movements") + suffix);

        screen->tapAccount(QStringLiteral("bank:2"));
        // The book of the tapped account, registered before the wait below. Its figures close:
        // opening 159 750 000 + 24 500 000 in - 0 out = 184 250 000, the same as the row's balance
        // and the account's balance in kSnapAccounts.
        s.server.on(QStringLiteral("GET /v1/accounting/reports/cashbook"), [](const HttpRequest &) {
            return FakeReply::json(200, bankPage(Json::parse(R"([{"balance_after": "184250000.00",
                "id": 501, "number": "BN-501", "operation_type": "customer_in", "direction": "in", "amount": "24500000.00",
                "account": {"type": "bank", "id": 2, "name": "Kapitalbank asosiy"}, "date": "2025-03-14",
                "counterparty": {"type": "customer", "id": 3, "name": "Qurilish Savdo MChJ"}, "comment": "Shartnoma 17"}])"),
                                                 Json::parse(R"({"page": 1, "per_page": 25, "total": 1, "opening": "159750000.00",
                                                    "totals": {"in": "24500000.00", "out": "0.00", "closing": "184250000.00"}})")));
        });
        // The list's object name carries the account key, so this waits for the book of "bank:2"
        // and cannot be satisfied by the general list shown before.
        ASSERT_TRUE(waitUntil([&] {
            auto *list = screen->findChild<DataListPageBase *>(QStringLiteral("bank-book-bank:2"));
            return list && list->hasPage();
        }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-book") + suffix);

        screen->setTab(QStringLiteral("imports"));
        ASSERT_TRUE(waitUntil([&] {
            auto *list = screen->findChild<DataListPageBase *>(QStringLiteral("bank-imports"));
            return list && list->hasPage();
        }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-imports") + suffix);

        screen->setTab(QStringLiteral("match"));
        ASSERT_TRUE(waitUntil([&] {
            auto *lines = screen->findChild<BankLinesView *>();
            return lines && lines->list()->hasPage();
        }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-lines") + suffix);

        // Puts the full reconciliation back, because the previous pass left the unconfirmed answer
        // in the member.
        recon = Json::parse(kSnapRecon);
        screen->setTab(QStringLiteral("recon"));
        ASSERT_TRUE(waitUntil([&] {
            auto *view = screen->findChild<BankReconView *>();
            return view && view->view() && view->view()->hasData();
        }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-recon") + suffix);

        screen->setTab(QStringLiteral("firms"));
        // Waiting for loading to end is not enough here: a view that has no firms would pass too
        // and give the wrong picture.
        ASSERT_TRUE(waitUntil([&] {
            auto *view = screen->findChild<BankFirmsView *>();
            return view && !view->isLoading() && !view->firms().empty();
        }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-firms") + suffix);

        // A statement without balances, and the summary failing and empty, on their own.
        recon = Json::parse(R"({"status": "statement_balance_unconfirmed", "statement_in": "0.00", "statement_out": "0.00",
            "book_opening": "150000000.00", "book_closing": "181918500.00", "unmatched": []})");
        // Taken from the same JSON the server answers with, so the view asks about an account the
        // rest of the data knows.
        std::vector<Account> accounts{Account::fromBank(Json::parse(kSnapAccounts)[0])};
        auto *unconfirmed = new BankReconView(s.services.api, env, &s.session, accounts, BankHooks());
        showRoot(unconfirmed);
        ASSERT_TRUE(waitUntil([&] { return unconfirmed->view() && unconfirmed->view()->hasData(); }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-recon-unconfirmed") + suffix);

        // Set before the view is built, so that its read meets the failure. The same order is kept
        // for the empty answer below.
        firms = FakeReply::json(500, errorBody("DOWN"));
        auto *failed = new BankFirmsView(s.services.api, env, {});
        showRoot(failed);
        ASSERT_TRUE(waitUntil([&] { return failed->hasError(); }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-firms-error") + suffix);

        firms = ShellApi::data(Json::parse(R"({"firms": []})"));
        auto *none = new BankFirmsView(s.services.api, env, {});
        showRoot(none);
        // An empty list looks the same before and after loading, so firms() tells nothing here;
        // the wait goes by the loading state and the count of summary requests.
        ASSERT_TRUE(waitUntil([&] { return !none->isLoading() && s.server.count(QStringLiteral("GET /v1/accounting/bank-firm-summary")) > 0; }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-firms-none") + suffix);
        firms = ShellApi::data(Json::parse(R"({"firms": [{"firm_id": 1, "firm_name": "Orvanta Print MChJ",
            "in_lines": 38, "in_open_lines": 4, "in_total": "52000000.00"}]})"));

        // The section stays on but statement import is switched off before the screen is built, so
        // the screen is made under the new capabilities.
        setBank(false);
        auto *plain = new BankScreen(s.services, &shell, BankHooks());
        showRoot(plain);
        // Unlike the first wait, this one does not ask for the banner, just the movements and the
        // accounts.
        ASSERT_TRUE(waitUntil([&] {
            auto *list = plain->findChild<DataListPageBase *>(QStringLiteral("bank-all"));
            return list && list->hasPage() && !plain->bankAccounts().empty();
        }));
        settle();
        saveBankSnap(&window, QStringLiteral("bank-without-import") + suffix);
        // BankScreen was given a pointer to shell, and members of this class are destroyed before
        // those of the base fixture. A plain widget takes the screen's place as root while shell
        // still exists.
        stack->setRoot(new QWidget);
        settle();
    }
}

} // namespace bank_snapshots_test
