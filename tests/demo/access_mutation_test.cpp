// The mutation run of the access table: every row is changed in turn, at run time, through the table's
// test seam (DemoAccessSubstitute), and each change must make a judge fail. A row's view is widened to
// the firm's, its permission dropped, its audit action swapped for another row's. Each change is
// judged by the cases of its own operation only (the access judges call that operation for every demo
// user; the audit judge runs every write case once, each case under its own operation's changed row),
// which keeps the run to a few judgings of each operation instead of the whole suite per change.
//
// Not changed: a row the contract answers through another operation (saving a PDF downloads it: the
// frame only ever applies the other's row), and a view that is already the widest (the firm's view of
// `All`, the session's own of `Self`, under which the frame reaches no record at all). A widening of a
// row whose operation never asks the frame for a record, on any call of its judges, cannot show, nor can
// one whose records every view reaches, nor the action of a write the demo never completes: each is
// counted apart and named, with the reason.
#include "access_judges.h"
#include "api/demo/demo_access.h"

#include <gtest/gtest.h>

#include <QString>

#include <iostream>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace access_mutation_test {

using namespace orv;
using namespace orv::test;

// Another write's action for a row: for the rows of the wrong table that once passed the judges, the
// action it had (a transfer recorded as a plain posting, a storno as a refund); for the others the
// nearest write row before it (after it, for the first) that records another action.
const char *otherAction(std::span<const DemoAccess> table, std::size_t at, const char *own)
{
    if (QLatin1String(table[at].operation) == u"transfer" && QLatin1String(own) == u"money.transfer")
        return "money.create";
    if (QLatin1String(table[at].operation) == u"storno" && QLatin1String(own) == u"money.storno")
        return "money.refund";
    for (std::size_t i = at; i-- > 0;)
        if (*table[i].audit && !*table[i].via && QLatin1String(table[i].audit) != QLatin1String(own))
            return table[i].audit;
    for (std::size_t i = at + 1; i < table.size(); ++i)
        if (*table[i].audit && !*table[i].via && QLatin1String(table[i].audit) != QLatin1String(own))
            return table[i].audit;
    return "";
}

// Widenings no judge can see, because no user's reach changes with them, by the operation and why.
const std::map<QString, const char *> &equivalentWidenings()
{
    static const std::map<QString, const char *> out{
        {QStringLiteral("createHandover"), "the handover it records holds the recorder's own cash: every view reaches it"},
        {QStringLiteral("dashboardHandovers"),
         "it counts pending handovers, which wait for whoever may accept them: every view reaches them"},
    };
    return out;
}

TEST(AccessMutation, EveryChangedRowFailsAJudge)
{
    const std::span<const DemoAccess> table = demoAccessTable();
    int total = 0;
    int killed = 0;
    std::vector<std::string> survivors;
    std::vector<std::string> equivalent;

    {
        AccessJudges judges;
        // The judges pass the table as it stands; and which operations ask the frame for a record.
        std::map<QString, bool> reached;
        for (const DemoAccess &row : table) {
            if (*row.via)
                continue;
            const QString op = QLatin1String(row.operation);
            bool asked = false;
            judges.refresh();
            for (const std::string &wrong : judges.judge(op, &asked))
                ADD_FAILURE() << "with the table as it stands: " << wrong;
            reached[op] = asked;
        }
        ASSERT_FALSE(::testing::Test::HasFailure()) << "the judges must pass the table before they judge its changes";

        for (const DemoAccess &row : table) {
            if (*row.via)
                continue;
            const QString op = QLatin1String(row.operation);
            const auto changed = [&](const DemoAccess &mutant, const std::string &what) {
                ++total;
                // The judges pass the table as it stands on the state they judge the change on, so what
                // fails below is the change's; what an earlier change did to the servers (another's
                // computer renamed, in the user's own audit entries) is cleared by making them anew.
                judges.refresh();
                std::vector<std::string> control = judges.judge(op);
                if (!control.empty()) {
                    judges.rebuild();
                    control = judges.judge(op);
                }
                for (const std::string &wrong : control)
                    ADD_FAILURE() << "with the table as it stands, before " << what << ": " << wrong;
                judges.refresh();
                std::vector<std::string> found;
                {
                    const DemoAccessSubstitute substitute(mutant);
                    found = judges.judge(op);
                }
                if (found.empty())
                    survivors.push_back(op.toStdString() + " " + what);
                else
                    ++killed;
            };
            // The downloads of the wrong table that once passed the judges: widened to the firm's books.
            if (op == u"exportDownload" || op == u"attachmentDownload") {
                DemoAccess firm = row;
                firm.sees = DemoSees::Firm;
                changed(firm, "widened to the firm's books");
            }
            if (row.sees != DemoSees::All && row.sees != DemoSees::Self) {
                if (row.sees != DemoSees::Firm && !reached[op]) {
                    equivalent.push_back(op.toStdString() + " widened: it asks the frame for no record");
                } else if (const auto it = equivalentWidenings().find(op); it != equivalentWidenings().end()) {
                    // Still unseen by every judge, or the reason no longer holds.
                    DemoAccess wide = row;
                    wide.sees = DemoSees::All;
                    judges.refresh();
                    const DemoAccessSubstitute substitute(wide);
                    EXPECT_TRUE(judges.judge(op).empty()) << op.toStdString() << " widened is seen after all";
                    equivalent.push_back(op.toStdString() + " widened: " + it->second);
                } else {
                    DemoAccess wide = row;
                    wide.sees = DemoSees::All;
                    changed(wide, "widened to the firm's view");
                }
            }
            if (*row.permission) {
                DemoAccess open = row;
                open.permission = "";
                changed(open, "without its permission");
            }
        }
    }

    // The audit actions: one run of the cases with every write's action swapped (each only while its
    // own cases run), one more with the first-time actions swapped; the cases pass the table first. A
    // write the demo never completes records nothing, so its action cannot show.
    for (const auto &[op, wrong] : judgeAuditCases(nullptr))
        for (const std::string &w : wrong)
            ADD_FAILURE() << "with the table as it stands: " << w;
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the audit cases must pass the table before they judge its changes";
    for (const bool first : {false, true}) {
        std::map<QString, DemoAccess> swapped;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const DemoAccess &row = table[i];
            if (*row.via || !*(first ? row.auditAlt : row.audit))
                continue;
            const QString op = QLatin1String(row.operation);
            if (const auto never = auditNeverDone().find(op); never != auditNeverDone().end()) {
                if (!first)
                    equivalent.push_back(op.toStdString() + "'s action swapped: never done, " + never->second);
                continue;
            }
            DemoAccess mutant = row;
            (first ? mutant.auditAlt : mutant.audit) = otherAction(table, i, first ? row.auditAlt : row.audit);
            swapped.emplace(op, mutant);
        }
        const std::map<QString, std::vector<std::string>> found =
            judgeAuditCases([&swapped](const QString &op) -> std::optional<DemoAccess> {
                const auto it = swapped.find(op);
                return it == swapped.end() ? std::nullopt : std::optional<DemoAccess>(it->second);
            });
        for (const auto &[op, mutant] : swapped) {
            ++total;
            const auto it = found.find(op);
            if (it != found.end() && !it->second.empty())
                ++killed;
            else
                survivors.push_back(op.toStdString() + " recording " + (first ? mutant.auditAlt : mutant.audit) +
                                    (first ? " the first time" : ""));
        }
    }

    std::cout << "access table mutants killed: " << killed << " / " << total << "\n";
    std::cout << "not changed, as no judge can see them (" << equivalent.size() << "):\n";
    for (const std::string &e : equivalent)
        std::cout << "  " << e << "\n";
    EXPECT_EQ(killed, total);
    for (const std::string &s : survivors)
        ADD_FAILURE() << "no judge failed with " << s;
}

} // namespace access_mutation_test
