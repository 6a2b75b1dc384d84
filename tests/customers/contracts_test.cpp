/*
 * Checks the contracts list, the fetching of a contract's PDF, the payments page behind a row and
 * the button that leads to the list. Saving and opening files are replaced by recorders, so a
 * download can be followed from the request through the saved bytes to the opened path without
 * touching the disk. The server's replies come from the fixture's rows, meta, money and pdfReply,
 * which tests change before the request they are meant for. List and money requests are logged
 * apart, so a test can tell which of the two pages asked.
 */
#include "customers_fixture.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "tiny_pdf.h"
#include "screens/customers/contract_payments.h"
#include "screens/customers/contracts_screen.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"

namespace contracts_test {

using namespace orv;
using namespace orv::test;

// Builds one contract as the server sends it. A null pdf makes it a contract still in the making:
// status "generating", a label and no pdf_path. The figures agree with each other, 400 000 paid
// and 600 000 owed of 1 000 000, and extra is written last, so it can replace any of them.
Json contractJson(qint64 id, const char *number, const char *pdf, qint64 version, qint64 versions,
                  const Json &extra = Json::object())
{
    Json j = Json::object();
    j["id"] = id;
    j["number"] = number;
    j["version"] = version;
    j["versions_count"] = versions;
    j["status"] = pdf ? "ready" : "generating";
    // The markup is there on purpose: it shows whether a text from the server is escaped where Qt
    // would otherwise render it.
    if (!pdf)
        j["status_label"] = "<b>Tayyorlanmoqda</b>";
    j["date"] = "2025-03-01";
    j["customer"] = Json::parse(R"({"id": 9, "name": "Anvar Savdo", "inn": "301234567"})");
    j["order"] = Json::parse(R"({"id": 55, "number": "BT-55"})");
    j["amount"] = "1000000.00";
    j["paid"] = "400000.00";
    j["debt"] = "600000.00";
    j["payment_state"] = "partial";
    if (pdf)
        j["pdf_path"] = pdf;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

// What a save would have put on disk, kept for comparison.
struct SavedFile
{
    QString name;
    QByteArray bytes;
};

// A free coroutine rather than a coroutine lambda: its parameters live in the coroutine frame,
// while a lambda's captures would die with the closure. The name and the bytes come by value for
// the same reason; the vector is only pointed to and must outlive the task.
QCoro::Task<QString> saveInto(std::vector<SavedFile> *saved, QString name, QByteArray bytes)
{
    saved->push_back({name, bytes});
    co_return QStringLiteral("/home/u/Downloads/") + name;
}

class ContractsTest : public CustomersTest
{
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        env.exports.saveToDownloads = [this](QString name, QByteArray bytes, FileReaders) {
            return saveInto(&saved, std::move(name), std::move(bytes));
        };
        // Reports success, so the code under test goes on as if the file had opened.
        env.exports.openPath = [this](const QString &path) {
            opened << path;
            return true;
        };
        s.server.on(QStringLiteral("GET /v1/contracts"), [this](const HttpRequest &r) {
            queries.push_back(queryOf(r));
            return FakeReply::json(200, pageBody(rows, meta));
        });
        // pdfReply is read at each request, so a test may swap the body or add a delay after
        // SetUp, as long as it does so before the download starts.
        s.server.on(QStringLiteral("GET /v1/contracts/1/pdf"),
                    [this](const HttpRequest &) { return pdfReply; });
        // The totals match the two money rows: 1 500 000 in less a refund of 100 000 leaves a net
        // 1 400 000.
        s.server.on(QStringLiteral("GET /v1/accounting/money"), [this](const HttpRequest &r) {
            moneyQueries.push_back(queryOf(r));
            Json m = Json::parse(
                R"({"page": 1, "per_page": 25, "total": 2, "totals": {"in": "1500000.00", "net": "1400000.00"}})");
            return FakeReply::json(200, pageBody(money, m));
        });
    }

    // Without a customer the list covers all contracts. It returns after the first page has
    // arrived, so queries.front() is there to read.
    ContractsScreen *open(std::optional<qint64> customer = std::nullopt, QString name = {})
    {
        auto *screen = new ContractsScreen(s.services, shell, customer, name);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
        settle();
        return screen;
    }

    // Parses the same JSON the server sends, so the row handed to openPdf matches the one in the
    // list. An unknown id gives a default row, not a failure.
    ContractRow row(qint64 id) const
    {
        for (const Json &j : rows)
            if (j["id"] == id)
                return ContractRow::fromJson(j);
        return {};
    }

    // Contract 1 has a PDF, three versions and a stated amount of 1 200 000 against 1 000 000 in
    // the books. Contract 2 has no PDF, and its versions_count of 1 is lower than its version
    // number 3.
    Json rows = listOf({contractJson(1, "SH/2025-1", "/files/1.pdf", 3, 3,
                                     Json::parse(R"({"contract_amount": "1200000.00"})")),
                        contractJson(2, "SH-2", nullptr, 3, 1)});
    Json meta =
        Json::parse(R"({"page": 1, "per_page": 25, "total": 2, "totals": {"amount": "2000000.00", "count": 2},
                                "states": {"partial": 2}})");
    Json money = listOf(
        {moneyJson(31, "customer_in", "in", "1500000.00",
                   Json::parse(
                       R"({"allocations": [{"order_id": 55, "order_number": "BT-55", "amount": "1000000.00"},
                                                                  {"order_id": 56, "order_number": "BT-56", "amount": "500000.00"}]})")),
         moneyJson(32, "customer_refund", "out", "100000.00")});
    FakeReply pdfReply = FakeReply::text(200, test::tinyPdf("contract"));
    std::vector<SavedFile> saved;
    QStringList opened;
    std::vector<std::map<QString, QString>> queries;
    std::vector<std::map<QString, QString>> moneyQueries;
};

TEST_F(ContractsTest, AContractWithoutPdfSaysSoAndSendsNothing)
{
    LangGuard lang(AppLang::En);
    auto *screen = open();
    auto *button = find<IconBtn>(QStringLiteral("contract-pdf-2"));
    ASSERT_NE(button, nullptr);
    // The server's status label is shown as text in the tooltip, never as markup.
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("&lt;b&gt;Tayyorlanmoqda")));
    // Called on the screen itself, past the button, so the refusal has to come from openPdf.
    screen->openPdf(row(2));
    settle();
    // The toast's text holds the label as the server sent it, while the tooltip needed it escaped
    // because Qt tooltips recognise markup by themselves.
    EXPECT_EQ(toastText(), QStringLiteral("The contract PDF is not ready yet (<b>Tayyorlanmoqda</b>)"));
    EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/contracts/2/pdf")), 0);
}

TEST_F(ContractsTest, VersionsAndADifferentContractAmountAreSaid)
{
    LangGuard lang(AppLang::En);
    open();
    QStringList seconds;
    for (TwoLine *t : window.findChildren<TwoLine *>())
        seconds << t->secondary();
    // The total is added for contract 1, which counts three versions. Contract 2 counts one, so
    // its line stops at the version number.
    EXPECT_TRUE(seconds.contains(QStringLiteral("version 3 · 3 in total")));
    EXPECT_TRUE(seconds.contains(QStringLiteral("version 3")));
    auto *differs = find<QWidget>(QStringLiteral("contract-amount-differs-1"));
    ASSERT_NE(differs, nullptr);
    EXPECT_TRUE(differs->toolTip().startsWith(QStringLiteral("The contract states a different amount: ")));
    // Contract 2 sends no contract_amount, so there is nothing to compare and no mark.
    EXPECT_EQ(find<QWidget>(QStringLiteral("contract-amount-differs-2")), nullptr);
}

TEST_F(ContractsTest, DebtTileThenAStatePillReplaceThePaymentFilter)
{
    open();
    std::size_t n = queries.size();
    ASSERT_TRUE(clickKey(QStringLiteral("contracts-total-debt")));
    ASSERT_TRUE(waitUntil([&] { return queries.size() > n; }));
    // The tile stands for everything still owed, hence two states in one value. The pill pressed
    // next must replace that value, not add a third state to it.
    EXPECT_EQ(queries.back().at(QStringLiteral("filter[payment]")), QStringLiteral("unpaid,partial"));
    // Settling before the count is taken keeps late requests of the tile from passing as the
    // pill's.
    settle();
    n = queries.size();
    ASSERT_TRUE(clickKey(QStringLiteral("contracts-state-chip-paid")));
    ASSERT_TRUE(waitUntil([&] { return queries.size() > n; }));
    EXPECT_EQ(queries.back().at(QStringLiteral("filter[payment]")), QStringLiteral("paid"));
    EXPECT_EQ(queries.back().at(QStringLiteral("page")), QStringLiteral("1"));
}

TEST_F(ContractsTest, OneCustomerWithoutANameIsNamedByItsNumber)
{
    LangGuard lang(AppLang::En);
    auto *screen = open(7);
    // The first request of all is read, so the list must be limited to the customer from the
    // start, not after a reload.
    EXPECT_EQ(queries.front().at(QStringLiteral("filter[customer_id]")), QStringLiteral("7"));
    QStringList texts;
    for (TextLine *t : screen->findChildren<TextLine *>())
        texts << t->text();
    // The subtitle wraps rather than cut the name, so it is a label, not a single line.
    for (QLabel *l : screen->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Contracts of #7"))) << texts.join(u'|').toStdString();
}

TEST_F(ContractsTest, OwnScopeShowsTheBanner)
{
    for (const char *scope : {"own", "all"}) {
        SCOPED_TRACE(scope);
        // The scope travels in the list's meta, so it has to be set before open() sends the
        // request.
        meta["scope"] = scope;
        open();
        EXPECT_EQ(find<InfoBanner>(QStringLiteral("contracts-scope-own")) != nullptr,
                  std::string(scope) == "own");
        clearStack();
    }
}

TEST_F(ContractsTest, APdfIsFetchedOnceCheckedSavedUnderItsOwnNameAndOpened)
{
    LangGuard lang(AppLang::En);
    // The delay keeps the first download running while openPdf is called again; the second call
    // must join it or be dropped, which the count of one request proves.
    pdfReply =
        FakeReply::text(200, test::tinyPdf("contract")).after(std::chrono::milliseconds(120));
    auto *screen = open();
    screen->openPdf(row(1));
    screen->openPdf(row(1));
    EXPECT_TRUE(screen->isFetchingPdf(1));
    ASSERT_TRUE(waitUntil([&] { return !saved.empty() && !screen->isFetchingPdf(1); }));
    settle();
    EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/contracts/1/pdf")), 1);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, row(1).pdfFileName());
    // The contract's number is SH/2025-1, and a slash taken over into the name would point into
    // another folder.
    EXPECT_FALSE(saved[0].name.contains(u'/'));
    // What gets opened is the path the save returned, not one put together anew.
    EXPECT_EQ(opened, QStringList{QStringLiteral("/home/u/Downloads/") + saved[0].name});
    EXPECT_TRUE(toastText().startsWith(QStringLiteral("Contract saved: ")));
}

// A row opens the contract's own page; fetching and saving its PDF is only ever the PDF button.
TEST_F(ContractsTest, ARowOpensTheContractAndThePdfButtonDownloads)
{
    LangGuard lang(AppLang::En);
    open();
    QWidget *rowWidget = nullptr;
    // The click position is worked out from the row's height, so the row must have been laid out
    // first.
    ASSERT_TRUE(waitUntil([&] {
        rowWidget = find<QWidget>(QStringLiteral("contract-row-1"));
        return rowWidget && rowWidget->width() > 0;
    }));
    QTest::mouseClick(rowWidget, Qt::LeftButton, {}, QPoint(40, rowWidget->height() / 2));
    ContractPaymentsScreen *payments = nullptr;
    // Waits for the first money request as well as the page, since back() on an empty log is
    // undefined.
    ASSERT_TRUE(waitUntil([&] {
        payments = qobject_cast<ContractPaymentsScreen *>(top());
        return payments && !moneyQueries.empty();
    }));
    settle();
    EXPECT_EQ(moneyQueries.back().at(QStringLiteral("filter[order_id]")), QStringLiteral("55"));
    EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/contracts/1/pdf")), 0);
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(opened.isEmpty());

    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ContractsScreen *>(top()) != nullptr; }));
    settle();
    auto *pdf = find<IconBtn>(QStringLiteral("contract-pdf-1"));
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->toolTip(), QStringLiteral("Download the contract PDF"));
    ASSERT_TRUE(clickKey(QStringLiteral("contract-pdf-1")));
    // Opening comes after saving, so once a path is recorded the saved file can be checked too.
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    settle();
    EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/contracts/1/pdf")), 1);
    ASSERT_EQ(saved.size(), 1u);
    // The file is named in the interface language.
    EXPECT_EQ(saved[0].name, QStringLiteral("contract-SH_2025-1-v3.pdf"));
    EXPECT_NE(qobject_cast<ContractsScreen *>(top()), nullptr) << "the download leaves the list where it was";
}

TEST_F(ContractsTest, WhatIsNotAPdfIsNeverWritten)
{
    LangGuard lang(AppLang::En);
    const QByteArray whole = test::tinyPdf("contract");
    // Every body arrives with status 200, so only the content can give it away: a login page,
    // nothing at all, a PDF's first bytes followed by HTML, and a real PDF that lacks its last 12
    // bytes.
    for (const QByteArray &body : {QByteArray("<html>login</html>"), QByteArray(), QByteArray("%PDF-1.7 <html>login</html>"),
                                   whole.left(whole.size() - 12)}) {
        pdfReply = FakeReply::text(200, body);
        auto *screen = open();
        screen->openPdf(row(1));
        // openPdf marks the contract as being fetched before it returns, so this wait cannot pass
        // before the download has begun.
        ASSERT_TRUE(waitUntil([&] { return !screen->isFetchingPdf(1); }));
        settle();
        EXPECT_TRUE(saved.empty()) << body.toStdString();
        EXPECT_TRUE(opened.isEmpty()) << body.toStdString();
        EXPECT_EQ(toastText(), orv::tr("contracts.pdf.invalid")) << body.toStdString();
        // Hidden so that the next round cannot read this round's message and pass on it.
        Toast::hide();
        clearStack();
    }
}

TEST_F(ContractsTest, LeavingDuringTheDownloadStillSavesWithoutAToast)
{
    pdfReply = FakeReply::text(200, test::tinyPdf()).after(std::chrono::milliseconds(120));
    auto *screen = open();
    screen->openPdf(row(1));
    // Clears whatever the start of the download may have shown, so a toast found at the end could
    // only come from its finish.
    Toast::hide();
    // The screen goes while the reply is still 120 ms away; the save and the opening must not
    // depend on it being there.
    clearStack();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    settle();
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(Toast::current(), nullptr);
}

TEST_F(ContractsTest, TheButtonFollowsTheContractsModule)
{
    auto *button = new ContractsButton(s.services, shell, std::nullopt, QString());
    showRoot(button);
    // The button follows the capabilities while it is shown: the same widget goes from absent to
    // offered and back without being built again.
    EXPECT_FALSE(button->isOffered());
    enableFeature("contracts");
    settle();
    EXPECT_TRUE(button->isOffered());
    EXPECT_NE(button->findChild<QWidget *>(QStringLiteral("contracts-open")), nullptr);
    enableFeature("contracts", false);
    settle();
    EXPECT_FALSE(button->isOffered());
    // findChild also finds hidden widgets, so the inner button must be gone, not just invisible.
    EXPECT_EQ(button->findChild<QWidget *>(QStringLiteral("contracts-open")), nullptr);
}

TEST_F(ContractsTest, PaymentsAskForTheOrderThenTheWholeCustomerFromPageOne)
{
    auto *screen = new ContractPaymentsScreen(s.services, row(1));
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return !moneyQueries.empty() && screen->list()->page(); }));
    settle();
    EXPECT_EQ(moneyQueries.back().at(QStringLiteral("filter[order_id]")), QStringLiteral("55"));
    EXPECT_EQ(moneyQueries.back().at(QStringLiteral("filter[all_dates]")), QStringLiteral("1"));
    // Leaves a search in place, so that the switch to the whole customer has something to drop.
    screen->list()->searchNow(QStringLiteral("KO"));
    ASSERT_TRUE(waitUntil([&] { return moneyQueries.back().count(QStringLiteral("q")) == 1; }));
    screen->setWholeCustomer(true);
    ASSERT_TRUE(
        waitUntil([&] { return moneyQueries.back().count(QStringLiteral("filter[customer_id]")) == 1; }));
    // The switch starts a new question: the order and the search fall away and the page returns to
    // 1, while all_dates stays, as old payments count in both views.
    const auto &q = moneyQueries.back();
    EXPECT_EQ(q.at(QStringLiteral("filter[customer_id]")), QStringLiteral("9"));
    EXPECT_EQ(q.at(QStringLiteral("filter[all_dates]")), QStringLiteral("1"));
    EXPECT_EQ(q.at(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(q.count(QStringLiteral("q")), 0u);
    EXPECT_EQ(q.count(QStringLiteral("filter[order_id]")), 0u);
}

TEST_F(ContractsTest, PaymentRowsShowSignsAndTheirOrders)
{
    auto *screen = new ContractPaymentsScreen(s.services, row(1));
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
    settle();
    QStringList seconds;
    for (TwoLine *t : screen->findChildren<TwoLine *>())
        seconds << t->secondary();
    // One payment split over two orders names both of them in a single line.
    EXPECT_TRUE(seconds.contains(QStringLiteral("BT-55, BT-56")));
    QStringList amounts;
    for (MoneyText *m : screen->findChildren<MoneyText *>())
        amounts << m->amountText();
    // The sign follows the direction: the customer's payment gets a plus, the refund the true
    // minus U+2212.
    EXPECT_TRUE(
        std::any_of(amounts.begin(), amounts.end(), [](const QString &a) { return a.startsWith(u'+'); }));
    EXPECT_TRUE(std::any_of(amounts.begin(), amounts.end(),
                            [](const QString &a) { return a.startsWith(QChar(0x2212)); }));
}

TEST_F(ContractsTest, ASettledContractsDebtTileIsNeutral)
{
    // Only the debt and the payment state are replaced; paid stays at 400 000 of 1 000 000, so a
    // tone worked out from the amount less the paid sum would not come out neutral.
    Json settled =
        contractJson(5, "SH-5", "/f.pdf", 1, 1, Json::parse(R"({"debt": "0.00", "payment_state": "paid"})"));
    auto *screen = new ContractPaymentsScreen(s.services, ContractRow::fromJson(settled));
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
    settle();
    auto *debt = find<StatTile>(QStringLiteral("contract-payments-debt"));
    ASSERT_NE(debt, nullptr);
    EXPECT_EQ(debt->tone(), Tone::Neutral);
}

} // namespace contracts_test
