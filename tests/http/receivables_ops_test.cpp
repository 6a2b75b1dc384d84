#include "api/http/http_receivables_api.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <functional>

namespace receivables_ops_test {

using namespace orv;
using namespace orv::test;

namespace {


using ReceivablesClient = PartClient<HttpReceivablesApi>;

class ReceivablesOpsTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    FrameHarness frame{fake, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    ReceivablesClient api{frame};
    CallbackLog log;

    void SetUp() override
    {
        log.bind(frame);
        frame.setFirmId(3);
    }
};

// One operation: what it must send, and what it makes of a scripted answer.
struct RecCase
{
    const char *name;
    std::function<QString(ReceivablesClient &)> run; // the decoded result, summed up
    const char *method;
    const char *path;
    const char *query;   // exactly as sent, still encoded
    const char *body;    // byte-exact JSON, or nullptr for none
    const char *key;     // the Idempotency-Key, or nullptr for none
    const char *answer;  // the server's body
    const char *decoded; // what run gives back
};

QString plan(const InstallmentPlan &p)
{
    return QStringLiteral("debt %1, versions %2")
        .arg(p.debt ? p.debt->toDecimalString() : QStringLiteral("none"))
        .arg(p.versions.size());
}

TEST_F(ReceivablesOpsTest, EveryOperationSendsAndDecodes)
{
    ListQuery q(3, 50);
    q.filters.insert(QStringLiteral("status"), QStringLiteral("open"));

    CollectionLogDraft logDraft;
    logDraft.channel = QStringLiteral("call");
    logDraft.result = QStringLiteral("promised");
    logDraft.nextActionAt = QDateTime(QDate(2025, 3, 20), QTime(0, 0));
    logDraft.comment = QStringLiteral(" ertaga ");

    NettingDraft netDraft;
    netDraft.customerId = 4;
    netDraft.supplierId = 9;
    netDraft.amount = Money::som(1500);
    netDraft.date = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
    netDraft.reason = QStringLiteral("akt");

    const std::vector<InstallmentDue> dues{{QDate(2025, 4, 1), Money::som(100)},
                                           {QDate(2025, 5, 1), Money::parse(u"250.5")}};

    const auto item = [](const CollectionItem &c) { return QStringLiteral("collection %1").arg(c.id); };
    const auto netting = [](const Netting &n) { return QStringLiteral("netting %1").arg(n.id); };
    const auto act = [](const ReconAct &a) {
        return QStringLiteral("act %1 %2").arg(a.id.value_or(-1)).arg(code(a.status));
    };
    const auto done = [](auto task) {
        awaitTask(finished(std::move(task)));
        return QStringLiteral("done");
    };

    const RecCase cases[] = {
        {"collections",
         [&](ReceivablesClient &c) {
             const auto p = awaitTask(c.collections(q));
             return QStringLiteral("%1 rows, first %2").arg(p.rows.size()).arg(p.rows.at(0).id);
         },
         "GET", "/v1/accounting/collections", "page=3&per_page=50&filter%5Bstatus%5D=open&firm_id=3", nullptr,
         nullptr, R"({"data":[{"id":5},null],"meta":{"total":1}})", "1 rows, first 5"},
        {"collection", [&](ReceivablesClient &c) { return item(awaitTask(c.collection(5))); }, "GET",
         "/v1/accounting/collections/5", "firm_id=3", nullptr, nullptr, R"({"data":{"id":5}})",
         "collection 5"},
        {"assignCollection wrapped",
         [&](ReceivablesClient &c) {
             return item(awaitTask(c.assignCollection(5, testWriteKey("k-as"), 17)));
         },
         "POST", "/v1/accounting/collections/5/assign", "", R"({"user_id":17})", "k-as",
         R"({"data":{"collection":{"id":6},"id":1}})", "collection 6"},
        {"assignCollection bare",
         [&](ReceivablesClient &c) {
             return item(awaitTask(c.assignCollection(5, testWriteKey("k-as"), 17)));
         },
         "POST", "/v1/accounting/collections/5/assign", "", R"({"user_id":17})", "k-as",
         R"({"data":{"id":5}})", "collection 5"},
        {"logCollection",
         [&](ReceivablesClient &c) {
             return item(awaitTask(c.logCollection(5, logDraft, testWriteKey("k-l"))));
         },
         "POST", "/v1/accounting/collections/5/log", "",
         R"({"channel":"call","result":"promised","next_action_at":"2025-03-20","comment":"ertaga"})", "k-l",
         R"({"data":{"collection":{"id":5}}})", "collection 5"},
        {"installments", [&](ReceivablesClient &c) { return plan(awaitTask(c.installments(30))); }, "GET",
         "/v1/accounting/orders/30/installments", "firm_id=3", nullptr, nullptr,
         R"({"data":{"remaining":"900","versions":[{"version":1},{"version":2}]}})",
         "debt 900.00, versions 2"},
        // The plan's decoder copes with a data member that is not an object.
        {"installments of a list", [&](ReceivablesClient &c) { return plan(awaitTask(c.installments(30))); },
         "GET", "/v1/accounting/orders/30/installments", "firm_id=3", nullptr, nullptr, R"({"data":[1,2]})",
         "debt none, versions 0"},
        {"saveInstallments",
         [&](ReceivablesClient &c) {
             return plan(awaitTask(
                 c.saveInstallments(30, testWriteKey("k-i"), dues, QStringLiteral(" kelishildi "))));
         },
         "PUT", "/v1/accounting/orders/30/installments", "",
         R"({"items":[{"due_date":"2025-04-01","amount":"100.00"},{"due_date":"2025-05-01","amount":"250.50"}],)"
         R"("reason":" kelishildi "})",
         "k-i", R"({"data":{"remaining":"350.5"}})", "debt 350.50, versions 0"},
        {"saveInstallments empty plan",
         [&](ReceivablesClient &c) {
             return plan(awaitTask(c.saveInstallments(30, testWriteKey("k-i0"), {}, QString())));
         },
         "PUT", "/v1/accounting/orders/30/installments", "", R"({"items":[],"reason":""})", "k-i0", "{}",
         "debt none, versions 0"},
        {"nettings",
         [&](ReceivablesClient &c) {
             return QString::number(awaitTask(c.nettings(ListQuery())).rows.size());
         },
         "GET", "/v1/accounting/nettings", "page=1&per_page=25&firm_id=3", nullptr, nullptr,
         R"({"data":[{"id":1},{"id":2}]})", "2"},
        {"nettingCandidates",
         [&](ReceivablesClient &c) {
             const auto list = awaitTask(c.nettingCandidates());
             return QStringLiteral("%1, max %2").arg(list.size()).arg(list.at(0).maxAmount.toDecimalString());
         },
         "GET", "/v1/accounting/nettings/candidates", "firm_id=3", nullptr, nullptr,
         R"({"data":[{"max_amount":"40"},"x"]})", "1, max 40.00"},
        {"nettingCandidates without a list",
         [&](ReceivablesClient &c) { return QString::number(awaitTask(c.nettingCandidates()).size()); },
         "GET", "/v1/accounting/nettings/candidates", "firm_id=3", nullptr, nullptr,
         R"({"data":{"max_amount":"40"}})", "0"},
        {"createNetting",
         [&](ReceivablesClient &c) {
             return netting(awaitTask(c.createNetting(netDraft, testWriteKey("k-n"))));
         },
         "POST", "/v1/accounting/nettings", "",
         R"({"customer_id":4,"supplier_id":9,"amount":"1500.00","date":"2025-03-05","reason":"akt"})", "k-n",
         R"({"data":{"netting":{"id":11}}})", "netting 11"},
        {"reverseNetting",
         [&](ReceivablesClient &c) {
             return netting(awaitTask(c.reverseNetting(11, testWriteKey("k-rv"), QStringLiteral(" xato"))));
         },
         "POST", "/v1/accounting/nettings/11/reverse", "", R"({"reason":" xato"})", "k-rv",
         R"({"data":{"id":12}})", "netting 12"},
        {"reconActs",
         [&](ReceivablesClient &c) { return QString::number(awaitTask(c.reconActs(q)).rows.size()); }, "GET",
         "/v1/accounting/reconciliation-acts", "page=3&per_page=50&filter%5Bstatus%5D=open&firm_id=3",
         nullptr, nullptr, R"({"data":[{"id":1}]})", "1"},
        {"reconAct", [&](ReceivablesClient &c) { return act(awaitTask(c.reconAct(8))); }, "GET",
         "/v1/accounting/reconciliation-acts/8", "firm_id=3", nullptr, nullptr,
         R"({"data":{"id":8,"status":"sent"}})", "act 8 sent"},
        {"reconActPreview",
         [&](ReceivablesClient &c) {
             return act(awaitTask(
                 c.reconActPreview(QDate(2025, 1, 1), 44, QDate(2025, 3, 31), QStringLiteral("supplier"))));
         },
         "GET", "/v1/accounting/reconciliation-acts/preview",
         "type=supplier&id=44&from=2025-01-01&to=2025-03-31&firm_id=3", nullptr, nullptr, R"({"data":{}})",
         "act -1 preview"},
        {"createReconAct",
         [&](ReceivablesClient &c) {
             return act(awaitTask(c.createReconAct(QDate(2025, 1, 1), 44, testWriteKey("k-ca"),
                                                   QDate(2025, 3, 31), QStringLiteral("customer"))));
         },
         "POST", "/v1/accounting/reconciliation-acts", "",
         R"({"type":"customer","id":44,"from":"2025-01-01","to":"2025-03-31"})", "k-ca",
         R"({"data":{"id":9,"status":"draft"}})", "act 9 draft"},
        {"updateReconAct in full",
         [&](ReceivablesClient &c) {
             return act(awaitTask(c.updateReconAct(9, QStringLiteral("  farq bor "), Money::parse(u"-120.5"),
                                                   testWriteKey("k-u"), ReconStatus::Disputed)));
         },
         "PATCH", "/v1/accounting/reconciliation-acts/9", "",
         R"({"status":"disputed","counterparty_closing":"-120.50","comment":"farq bor"})", "k-u",
         R"({"data":{"id":9,"status":"disputed"}})", "act 9 disputed"},
        {"updateReconAct status alone",
         [&](ReceivablesClient &c) {
             return act(awaitTask(c.updateReconAct(9, QStringLiteral(" \n"), std::nullopt,
                                                   testWriteKey("k-u2"), ReconStatus::Confirmed)));
         },
         "PATCH", "/v1/accounting/reconciliation-acts/9", "", R"({"status":"confirmed"})", "k-u2",
         R"({"data":{"id":9,"status":"confirmed"}})", "act 9 confirmed"},
        {"reconActPdf",
         [&](ReceivablesClient &c) { return QString::fromLatin1(awaitTask(c.reconActPdf(9))); }, "GET",
         "/v1/accounting/reconciliation-acts/9/pdf", "firm_id=3", nullptr, nullptr, "%PDF-act", "%PDF-act"},
        {"financeApprovals",
         [&](ReceivablesClient &c) {
             const auto p = awaitTask(c.financeApprovals(ListQuery()));
             return QStringLiteral("%1 order %2").arg(p.rows.size()).arg(p.rows.at(0).order.id);
         },
         "GET", "/v1/accounting/finance-approvals", "page=1&per_page=25&firm_id=3", nullptr, nullptr,
         R"({"data":[{"order":{"id":70,"number":"Z-70"}}]})", "1 order 70"},
        {"releaseOrder with an exception",
         [&](ReceivablesClient &c) {
             return done(
                 c.releaseOrder(70, QStringLiteral(" director "), QDate(2025, 3, 15), testWriteKey("k-rel")));
         },
         "POST", "/v1/accounting/finance-approvals/70/release", "",
         R"({"exception_reason":"director","exception_until":"2025-03-15"})", "k-rel",
         R"({"data":{"ok":true}})", "done"},
        {"releaseOrder plain",
         [&](ReceivablesClient &c) {
             return done(c.releaseOrder(70, QStringLiteral("   "), std::nullopt, testWriteKey("k-rel2")));
         },
         "POST", "/v1/accounting/finance-approvals/70/release", "", "{}", "k-rel2", "", "done"},
        {"blockOrder",
         [&](ReceivablesClient &c) {
             return done(c.blockOrder(70, testWriteKey("k-b"), QStringLiteral(" qarz")));
         },
         "POST", "/v1/accounting/finance-approvals/70/block", "", R"({"reason":" qarz"})", "k-b", "{}",
         "done"},
        {"unblockOrder", [&](ReceivablesClient &c) { return done(c.unblockOrder(70, testWriteKey("k-ub"))); },
         "POST", "/v1/accounting/finance-approvals/70/unblock", "", "{}", "k-ub", "{}", "done"},
        {"askManager",
         [&](ReceivablesClient &c) {
             return done(c.askManager(70, testWriteKey("k-q"), QStringLiteral("Qachon?")));
         },
         "POST", "/v1/accounting/finance-approvals/70/question", "", R"({"text":"Qachon?"})", "k-q", "{}",
         "done"},
        {"managementReport",
         [&](ReceivablesClient &c) {
             const ManagementReport r = awaitTask(c.managementReport(QDate(2025, 2, 1), QDate(2025, 2, 28)));
             return QStringLiteral("%1..%2 %3 sales %4")
                 .arg(r.from.date().toString(Qt::ISODate), r.to.date().toString(Qt::ISODate), r.label,
                      r.sales ? r.sales->toDecimalString() : QStringLiteral("none"));
         },
         "GET", "/v1/accounting/reports/management", "from=2025-02-01&to=2025-02-28&firm_id=3", nullptr,
         nullptr, R"({"data":{"label":"Fevral","totals":{"sales":"5000"}}})",
         "2025-02-01..2025-02-28 Fevral sales 5000.00"},
    };

    for (const RecCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t i = fake->count();
        fake->push(FakeReply::text(200, QByteArray(c.answer)));
        EXPECT_EQ(c.run(api).toStdString(), c.decoded);
        ASSERT_EQ(fake->count(), i + 1);
        const HttpRequest &r = fake->request(i);
        EXPECT_EQ(r.method.toStdString(), c.method);
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded).toStdString(), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded).toStdString(), c.query);
        EXPECT_EQ(r.body.toStdString(), c.body ? c.body : "");
        if (c.key)
            EXPECT_EQ(FakeTransport::header(r, "Idempotency-Key").toStdString(), c.key);
        else
            EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
    }
}

TEST_F(ReceivablesOpsTest, OnlyTheActListIsComingSoon)
{
    fake->handler = [](const HttpRequest &) { return FakeReply::json(404, errorBody("NOT_FOUND")); };
    auto e = errorOf(api.reconActs(ListQuery()));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "COMING_SOON");
    EXPECT_EQ(e->status, 404);

    e = errorOf(api.reconAct(3));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NOT_FOUND");
    e = errorOf(api.nettings(ListQuery()));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NOT_FOUND");
}

TEST_F(ReceivablesOpsTest, KeyedWritesRetryWithTheirKey)
{
    fake->push(FakeReply::json(409, errorBody("IDEMPOTENCY_IN_PROGRESS")));
    fake->push(FakeReply::json(200, Json::parse(R"({"data":{"netting":{"id":31}}})")));
    EXPECT_EQ(awaitTask(api.reverseNetting(31, testWriteKey("k-31"), QStringLiteral("r"))).id, 31);
    ASSERT_EQ(fake->count(), 2u);
    EXPECT_EQ(FakeTransport::header(fake->request(1), "Idempotency-Key"), "k-31");
}

} // namespace

} // namespace receivables_ops_test
