// The demo server answers in the shapes of the server's documented wire: every read of the contracts
// is asked of the demo (as the director, on the seeded books), and every member of its answer that
// the client keeps as it came (a page's meta and totals, maps of named amounts, undecoded objects)
// is held against the operation's documented answer. A member only the demo sends fails, unless it
// is a declared addition (api/wire_additions.h).
#include "api/api_error.h"
#include "api/models/referral.h"
#include "api/models/warehouse.h"
#include "api/wire_additions.h"
#include "demo_fixture.h"
#include "demo_raw_key.h"
#include "wire_contract.h"
#include "wire_ops.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace wire_demo_test {

using namespace orv;
using namespace orv::test;
using namespace orv::test::wire;

namespace {

std::set<std::string> readAdditions()
{
    std::set<std::string> out;
    for (const WireAddition &a : wireAdditions())
        if (a.way == WireWay::Read)
            out.insert(std::string(a.where) + "." + a.member);
    return out;
}

// Ids of records the seeded books hold, so reads by id find something to answer with.
Ids seededIds(const FakeData &books, const QDate &today)
{
    Ids ids;
    if (!books.customers.empty())
        ids.customer = books.customers.front().id;
    if (!books.suppliers.empty())
        ids.supplier = books.suppliers.front().id;
    if (!books.orders.empty())
        ids.order = books.orders.front().id;
    if (!books.payroll.empty())
        ids.salary = books.payroll.front().id;
    ids.employee = 501;
    ids.approval = 101;
    ids.year = today.year();
    ids.month = today.month();
    ids.day = today;
    return ids;
}

// The record a read by id is asked about, taken from what the demo holds once its lists have run:
// each read gets the id of its own kind, so none is refused for a made-up id.
using PickId = void (*)(DemoFrame &d, OrvApi &api, Ids &ids);

const std::map<std::string, PickId> &recordPickers()
{
    static const std::map<std::string, PickId> pickers = {
        {"moneyDetail",
         [](DemoFrame &d, OrvApi &, Ids &ids) {
             if (!d.ledger.records(raw()).empty())
                 ids.entry = d.ledger.records(raw()).front().id;
         }},
        {"bankImport",
         [](DemoFrame &d, OrvApi &, Ids &ids) {
             if (!d.closing.imports.empty())
                 ids.bankImport = d.closing.imports.front().id;
         }},
        {"bankLine",
         [](DemoFrame &d, OrvApi &, Ids &ids) {
             if (!d.closing.lines.empty())
                 ids.bankLine = d.closing.lines.front().id;
         }},
        {"collection",
         [](DemoFrame &d, OrvApi &, Ids &ids) {
             if (!d.pack.collections.empty())
                 ids.other = d.pack.collections.front().id;
         }},
        {"accountableAdvance",
         [](DemoFrame &d, OrvApi &, Ids &ids) {
             if (!d.pack.advances.empty())
                 ids.other = d.pack.advances.front().id;
         }},
        {"expenseTemplate",
         [](DemoFrame &d, OrvApi &, Ids &ids) {
             if (!d.pack.templates.empty())
                 ids.other = d.pack.templates.front().id;
         }},
        {"attachments",
         [](DemoFrame &d, OrvApi &, Ids &ids) {
             if (!d.ledger.expenses.empty())
                 ids.other = d.ledger.expenses.front().id;
         }},
        {"reconAct",
         [](DemoFrame &, OrvApi &api, Ids &ids) {
             const ReconAct act = awaitTask(api.createReconAct(ids.day.addMonths(-1), ids.customer,
                                                               testWriteKey(QStringLiteral("k-wire-act")), ids.day,
                                                               QStringLiteral("customer")));
             if (act.id)
                 ids.other = *act.id;
         }},
        {"draft",
         [](DemoFrame &, OrvApi &api, Ids &ids) {
             ids.text = awaitTask(api.createDraft(std::nullopt, testWriteKey(QStringLiteral("k-wire-draft")),
                                                  QStringLiteral("money"), Json::object(), QStringLiteral("Qoralama")))
                            .id;
         }},
        {"commandStatus",
         [](DemoFrame &, OrvApi &api, Ids &ids) {
             // A write the demo has booked, asked after by its key.
             ids.text = QStringLiteral("k-wire-command");
             awaitTask(api.createExport(QStringLiteral("money"), QStringLiteral("xlsx"), Json::object(),
                                        testWriteKey(ids.text)));
         }},
        {"referralReward",
         [](DemoFrame &, OrvApi &api, Ids &ids) {
             const Paged<ReferralRewardRow> rewards = awaitTask(api.referralRewards(ListQuery{}));
             if (!rewards.rows.empty())
                 ids.other = rewards.rows.front().id;
         }},
        {"materialRequest",
         [](DemoFrame &, OrvApi &api, Ids &ids) {
             const std::vector<MaterialRequestRow> requests = awaitTask(api.materialRequests(25));
             if (!requests.empty())
                 ids.other = requests.front().id;
         }},
        {"exportStatus",
         [](DemoFrame &, OrvApi &api, Ids &ids) {
             ids.text = awaitTask(api.createExport(QStringLiteral("money"), QStringLiteral("xlsx"), Json::object(),
                                                   testWriteKey(QStringLiteral("k-wire-export"))))
                            .id;
         }},
    };
    return pickers;
}

const PickId *pickerOf(const std::string &op)
{
    const auto &pickers = recordPickers();
    auto it = pickers.find(op);
    if (it == pickers.end() && op.rfind("bankImport", 0) == 0)
        it = pickers.find("bankImport");
    if (it == pickers.end() && op.rfind("bankLine", 0) == 0)
        it = pickers.find("bankLine");
    return it == pickers.end() ? nullptr : &it->second;
}

// The role that may read what an operation answers, where the director may not: drafts are their
// maker's own, and only who records payments makes them.
const char *readerOf(const std::string &op)
{
    return op == "drafts" || op == "draft" ? "kassir" : nullptr;
}

class WireDemo : public DemoTest
{};

} // namespace

TEST_F(WireDemo, EveryReadAnswersInTheDocumentedShape)
{
    unlockAs(QStringLiteral("direktor"));
    const Ids ids = seededIds(ledger(), frame().today());
    const std::set<std::string> allowed = readAdditions();
    std::vector<std::string> faults;
    std::vector<std::string> refused;
    std::set<std::string> sentByTheDemo;
    // The reads whose answer the client keeps as it came: the others are decoded whole on both sides.
    std::set<std::string> judged;
    int held = 0;
    for (const Op &op : allOps()) {
        if (std::string_view(op.request.method) != "GET" || std::string_view(op.request.answer) == "bytes")
            continue;
        Json view;
        const char *reader = readerOf(op.name);
        if (reader)
            unlockAs(QString::fromLatin1(reader));
        try {
            Ids asked = ids;
            if (const PickId *pick = pickerOf(op.name)) {
                // The lists the record comes from have run before (the tables list a family's lists
                // before its reads by id); a lazy seed runs here at the latest.
                demoCloseSeed(frame());
                (*pick)(frame(), api, asked);
            }
            view = op.call(api, asked, true);
        } catch (const ApiError &e) {
            refused.push_back(std::string(op.name) + " " + e.code.toStdString());
        }
        if (reader)
            unlockAs(QStringLiteral("direktor"));
        if (!refused.empty() && refused.back().rfind(std::string(op.name) + " ", 0) == 0)
            continue;
        ++held;
        if (view.is_null())
            continue;
        judged.insert(op.name);
        const Judgement j = judge(view, *parse(op.request.answer), allowed, op.name, false);
        if (!j.ok())
            faults.push_back(std::string(op.name) + ":\n" + j.text());
        // Which declared additions of an answer's maps the demo does send (judged with none allowed).
        for (const std::string &u : judge(view, *parse(op.request.answer), {}, op.name, false).undeclared)
            sentByTheDemo.insert(u);
    }
    for (const std::string &a : allowed)
        if (a.find('.') != a.rfind('.') && judged.count(a.substr(0, a.find('.')))) {
            EXPECT_TRUE(sentByTheDemo.count(a)) << a << " is declared, and no demo answer holds it";
        }
    std::string all;
    for (const std::string &f : faults)
        all += f;
    EXPECT_TRUE(faults.empty()) << all;
    std::string refusals;
    for (const std::string &r : refused)
        refusals += r + "\n";
    // Every other read is asked with a record it answers about, by a user who may read it: a refusal
    // is a fault, but for these reads the demo has nothing to answer with.
    static const std::set<std::string> unanswerable = {
        // The demo never asks for a phone confirmation of an outflow, so it holds none to show.
        "outflowConfirmation",
        // The demo's meetings are never recorded.
        "meetingRecordingUrl",
    };
    std::string unexpected;
    for (const std::string &r : refused)
        if (!unanswerable.count(r.substr(0, r.find(' '))))
            unexpected += r + "\n";
    EXPECT_TRUE(unexpected.empty()) << unexpected;
    EXPECT_GT(held, 80) << refusals;
}

} // namespace wire_demo_test
