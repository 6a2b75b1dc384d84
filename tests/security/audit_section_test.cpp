// The audit log section: who may see it, whose export it offers, and whose rows the scope banner
// says the list holds.
#include "l10n/tr.h"
#include "screens/period_demo_fixture.h"
#include "screens/security/audit_log_section.h"
#include "widgets/list/data_list_page.h"
#include "widgets/state_box.h"
#include "wire_ops.h"

#include <gtest/gtest.h>

namespace audit_section_test {

using namespace orv;
using namespace orv::test;

TEST(AuditScope, TheAnswersTextWinsElseTheCapabilities)
{
    const AuditAccess own{true, QStringLiteral("own"), false, true, std::nullopt};
    struct Case
    {
        const char *meta; // null: before the first answer
        const char *scope;
    };
    const std::vector<Case> cases{{nullptr, "own"},
                                  {R"({"scope":"all"})", "all"},
                                  {R"({"scope":"own"})", "own"},
                                  {R"({"scope":7})", "own"},
                                  {R"({})", "own"}};
    for (const Case &c : cases) {
        const Json meta = c.meta ? Json::parse(c.meta) : Json();
        EXPECT_EQ(auditScopeOf(own, c.meta ? &meta : nullptr), QString::fromLatin1(c.scope)) << (c.meta ? c.meta : "none");
    }
}

namespace {

class AuditSection : public PeriodDemoTest
{
protected:
    QWidget *open(AuditAccess access)
    {
        auto *section = new AuditLogSection(api, env, access);
        showRoot(section);
        waitUntil([section] {
            auto *list = section->findChild<DataListPageBase *>();
            return !list || list->hasPage();
        });
        settle();
        return section;
    }
};

} // namespace

TEST_F(AuditSection, WithoutTheRightOnlyTheLockedStateShows)
{
    signIn(QStringLiteral("direktor"));
    QWidget *section = open(AuditAccess{false, QString(), true, true, std::nullopt});
    auto *box = section->findChild<StateBox *>(QStringLiteral("audit-no-view"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), orv::tr("f2g.audit.noView"));
    EXPECT_EQ(section->findChild<DataListPageBase *>(), nullptr) << "nothing is loaded";
}

TEST_F(AuditSection, ExportOnlyWithTheRightAndTheBannerFollowsTheAnswer)
{
    signIn(QStringLiteral("direktor"));
    struct Case
    {
        AuditAccess access;
        bool exportButtons;
    };
    for (const Case &c : {Case{{true, QStringLiteral("own"), false, true, std::nullopt}, false},
                        Case{{true, QStringLiteral("all"), true, true, std::nullopt}, true}}) {
        QWidget *section = open(c.access);
        EXPECT_EQ(section->findChild<QWidget *>(QStringLiteral("export-buttons")) != nullptr, c.exportButtons);
        // The director's answer says "all": no own-rows banner, whatever the capabilities said.
        EXPECT_EQ(section->findChild<QWidget *>(QStringLiteral("audit-own-only")), nullptr);
        EXPECT_NE(section->findChild<QWidget *>(QStringLiteral("filter-action")), nullptr);
    }
}

// Every choice the section offers travels as a member of the server's documented audit query: a
// choice the server does not apply ("only my actions" on a server that shows everyone's) is not
// offered at all.
TEST_F(AuditSection, OffersOnlyTheChoicesTheServersQueryCarries)
{
    signIn(QStringLiteral("direktor"));
    QWidget *section = open(AuditAccess{true, QStringLiteral("all"), true, true, std::nullopt});
    const std::set<std::string> documented = wire::documentedQuery("auditLog");
    int filters = 0;
    for (const QWidget *w : section->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (!name.startsWith(QLatin1String("filter-")))
            continue;
        ++filters;
        const std::string key = name.mid(7).toStdString();
        EXPECT_TRUE(documented.count(key) || documented.count("filter[" + key + "]"))
            << key << " is offered, and the server's audit query has no such member";
    }
    EXPECT_EQ(filters, 1) << "the action filter";
}

} // namespace audit_section_test
