/*
 * Checks how the PackCaps accessors read a Capabilities value parsed from JSON. A table of cases
 * names the gates expected on and off by string, and a map turns each name into its accessor, so
 * one loop can run the whole table. The debt policy and the audit scope are compared in each case
 * too, with defaults where a case does not set them. A second test makes sure that an answer
 * depends on the value passed in and not on an earlier call.
 */
#include "api/json.h"
#include "api/models/capabilities.h"
#include "session/pack_caps.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pack_caps_test {

using namespace orv;

using Gate = std::function<bool(const Capabilities &)>;

// Maps the names used in the cases to the accessors. A new gate has to be added here before a case
// can name it. The map is built at the first call and lives until the program ends, so the
// returned reference stays valid.
const std::map<std::string, Gate> &gates()
{
    static const std::map<std::string, Gate> all{
        {"handoversOn", PackCaps::handoversOn},
        {"accountableOn", PackCaps::accountableOn},
        {"expenseTemplatesOn", PackCaps::expenseTemplatesOn},
        {"expenseTemplatesManage", PackCaps::expenseTemplatesManage},
        {"attachmentsOn", PackCaps::attachmentsOn},
        {"attachmentsUpload", PackCaps::attachmentsUpload},
        {"handoverCreate", PackCaps::handoverCreate},
        {"handoverAccept", PackCaps::handoverAccept},
        {"collectionsOn", PackCaps::collectionsOn},
        {"financeReleaseOn", PackCaps::financeReleaseOn},
        {"nettingOn", PackCaps::nettingOn},
        {"actsOn", PackCaps::actsOn},
        {"installmentsOn", PackCaps::installmentsOn},
        {"receivablesManage", PackCaps::receivablesManage},
        {"releaseException", PackCaps::releaseException},
        {"managementReportOn", PackCaps::managementReportOn},
        {"securityOn", PackCaps::securityOn},
        {"totpRequired", PackCaps::totpRequired},
        {"totpEnabled", PackCaps::totpEnabled},
        {"auditView", PackCaps::auditView},
        {"auditExport", PackCaps::auditExport},
        {"salaryApprove", PackCaps::salaryApprove},
    };
    return all;
}

// The six gates that an enabled ops section turns on together when no flag of its own says
// otherwise. handoverAccept and handoverCreate are left out because they follow a permission, and
// the first also its own flag.
const std::vector<std::string> kOpsSubs{"handoversOn",   "accountableOn",     "expenseTemplatesOn",
                                        "expenseTemplatesManage", "attachmentsOn", "attachmentsUpload"};
// The same for the receivables section. releaseException is left out: an enabled section does not
// turn it on, its own flag does.
const std::vector<std::string> kReceivableSubs{"collectionsOn", "financeReleaseOn", "nettingOn",
                                               "actsOn",        "installmentsOn",   "receivablesManage"};

// Goes through the same JSON reading as a server's answer would, so a case can show the difference
// between a section that is missing, a bare true or false, and an object.
Capabilities capsOf(const char *json)
{
    return Capabilities::fromJson(Json::parse(json));
}

// One row of the table. A gate named in neither list is not checked in that row, so a row speaks
// just of what its title is about.
struct Case
{
    const char *name;
    const char *caps;
    // Gates expected true; every other gate listed in `off` must be false.
    std::vector<std::string> on;
    std::vector<std::string> off;
    // The policy expected when the JSON does not name one, with or without an ops section.
    const char *debtPolicy = "on_accept";
    // Empty is the scope expected when a security section gives no audit option, or when there is
    // neither such a section nor an admin right.
    const char *auditScope = "";
};

// Takes the first list by value, so the shared constants are not changed. plus(kOpsSubs,
// {"handoverCreate"}) gives seven names and leaves kOpsSubs with its six.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Case> cases()
{
    // A named flag wins over its section: with receivables disabled and netting true, nettingOn is
    // on and the other five sub-features are off. Without a named flag the section's state
    // decides. Audit works differently: an admin sees the whole log when there is no security
    // section, but once the section is there its audit option decides, so the same admin with a
    // bare section sees nothing. An unknown scope such as "everything" is handed back as it came,
    // yet auditView stays off.
    return {
        {"no ops section: every ops gate off, accept follows the permission",
         R"({"features":{},"permissions":["accounting.handover.accept"]})",
         {"handoverAccept"},
         plus(kOpsSubs, {"handoverCreate"})},
        {"no ops section and no permission: nothing to accept", R"({"features":{}})", {},
         plus(kOpsSubs, {"handoverAccept", "securityOn", "auditView", "auditExport"})},
        {"ops as a bare true: every sub-feature on, accept still needs the permission",
         R"({"features":{"ops":true}})", kOpsSubs, {"handoverAccept", "handoverCreate"}},
        {"ops flag handover_accept grants acceptance without the permission",
         R"({"features":{"ops":{"enabled":true,"handover_accept":true}}})", plus(kOpsSubs, {"handoverAccept"}),
         {"handoverCreate"}},
        {"handover_accept flag counts even inside a disabled section",
         R"({"features":{"ops":{"enabled":false,"handover_accept":true}},
             "permissions":["accounting.handover.create"]})",
         {"handoverAccept", "handoverCreate"}, kOpsSubs},
        {"enabled ops with attachments false: only attachments off",
         R"({"features":{"ops":{"enabled":true,"attachments":false}}})",
         {"handoversOn", "accountableOn", "expenseTemplatesOn", "expenseTemplatesManage", "attachmentsUpload"},
         {"attachmentsOn"}},
        {"disabled receivables with netting true: exactly netting on",
         R"({"features":{"receivables":{"enabled":false,"netting":true}}})", {"nettingOn"},
         {"collectionsOn", "financeReleaseOn", "actsOn", "installmentsOn", "receivablesManage",
          "releaseException"}},
        {"disabled receivables with no flag true: everything off, release exception too",
         R"({"features":{"receivables":{"enabled":false,"netting":false,"release_exception":false}}})", {},
         plus(kReceivableSubs, {"releaseException"})},
        {"release exception reads its flag directly",
         R"({"features":{"receivables":{"enabled":false,"release_exception":true}}})",
         {"releaseException"}, kReceivableSubs},
        {"a named false flag switches one sub-feature off inside an enabled section",
         R"({"features":{"receivables":{"enabled":true,"netting":false}}})",
         {"collectionsOn", "financeReleaseOn", "actsOn", "installmentsOn", "receivablesManage"},
         {"nettingOn", "releaseException"}},
        {"management report follows its flag even in a disabled reports feature",
         R"({"features":{"reports":{"enabled":false,"management":true}}})", {"managementReportOn"}, {}},
        {"management report absent without the flag", R"({"features":{"reports":true}})", {},
         {"managementReportOn"}},
        {"security present but disabled: on, audit hidden without its option",
         R"({"features":{"security":false,"settings":{"admin":true}}})", {"securityOn"},
         {"auditView", "auditExport", "totpRequired", "totpEnabled"}},
        {"security option audit own shows the log",
         R"({"features":{"security":{"enabled":false,"audit":"own","totp_required":true}}})",
         {"securityOn", "auditView", "totpRequired"}, {"auditExport", "totpEnabled"}, "on_accept", "own"},
        {"no security section and an admin flag: whole log, export allowed",
         R"({"features":{"settings":{"admin":true}}})", {"auditView", "auditExport"}, {"securityOn"},
         "on_accept", "all"},
        {"no security section and the admin permission: whole log, export allowed",
         R"({"features":{},"permissions":["accounting.admin.manage"]})", {"auditView", "auditExport"}, {},
         "on_accept", "all"},
        {"the same admin with a bare security section gets neither",
         R"({"features":{"security":{"enabled":true,"totp_enabled":true}},"permissions":["accounting.admin.manage"]})",
         {"securityOn", "totpEnabled"}, {"auditView", "auditExport"}},
        {"export by the permission even with a security section",
         R"({"features":{"security":{"enabled":true,"audit":"all"}},"permissions":["audit.log.export"]})",
         {"auditView", "auditExport"}, {}, "on_accept", "all"},
        {"export by the security flag",
         R"({"features":{"security":{"enabled":true,"audit_export":true}}})", {"auditExport"}, {"auditView"}},
        {"an unknown audit scope shows nothing", R"({"features":{"security":{"audit":"everything"}}})",
         {"securityOn"}, {"auditView"}, "on_accept", "everything"},
        {"debt policy option and permissions",
         R"({"features":{"ops":{"enabled":true,"handover_debt_policy":"on_record"}},
             "permissions":["salaries.salary.approve","accounting.handover.create"]})",
         {"salaryApprove", "handoverCreate"}, {"handoverAccept"}, "on_record"},
    };
}

TEST(PackCaps, GatesFollowTheCapabilities)
{
    for (const Case &c : cases()) {
        // Puts the case's title into each failure message below; without it a failed gate name
        // would not tell which JSON it was read from.
        SCOPED_TRACE(c.name);
        const Capabilities caps = capsOf(c.caps);
        for (const std::string &g : c.on) {
            // A mistyped name stops the test here with the name printed. Without this check at()
            // would throw std::out_of_range. A wrong gate value is reported by EXPECT and the loop
            // goes on to the next name.
            ASSERT_TRUE(gates().count(g)) << g;
            EXPECT_TRUE(gates().at(g)(caps)) << g;
        }
        for (const std::string &g : c.off) {
            ASSERT_TRUE(gates().count(g)) << g;
            EXPECT_FALSE(gates().at(g)(caps)) << g;
        }
        // Compared in each row, not just in those about the policy, so a row that leaves the
        // default also proves that unrelated JSON does not change it.
        EXPECT_EQ(PackCaps::handoverDebtPolicy(caps), QString::fromUtf8(c.debtPolicy));
        EXPECT_EQ(PackCaps::auditScope(caps), QString::fromUtf8(c.auditScope));
    }
}

// The gates keep no state: the same accessor answers for whatever value it is given next.
TEST(PackCaps, AnswersFollowARefreshedValue)
{
    // The section is enabled in both values; the first switches handovers off by name, the second
    // leaves the flag out and so follows the section.
    const Capabilities before = capsOf(R"({"features":{"ops":{"enabled":true,"handovers":false}}})");
    const Capabilities after = capsOf(R"({"features":{"ops":{"enabled":true}}})");
    EXPECT_FALSE(PackCaps::handoversOn(before));
    EXPECT_TRUE(PackCaps::handoversOn(after));
    // Asking again about the first value would catch an accessor that remembered the answer for
    // the second.
    EXPECT_FALSE(PackCaps::handoversOn(before));
}

} // namespace pack_caps_test
