// The receivables-and-operations frame: permissions per role, the published features, the lazy seed
// with its ids, the shared field and reason errors, and the gate variant with its replay.
#include "money/firm_clock.h"
#include "api/demo/demo_pack_state.h"
#include "demo_raw_key.h"
#include "api/models/expenses.h"
#include "demo_fixture.h"

namespace pack_frame_test {

using namespace orv;
using namespace orv::test;

namespace {

// Codes the director must hold. The role test looks up each one separately, so their order here is
// free and a further permission in the real list would not fail it.
const QStringList kDirectorAdds{"accounting.receivables.view",
                                "accounting.receivables.manage",
                                "accounting.release.decide",
                                "accounting.release.exception",
                                "accounting.accountable.manage",
                                "accounting.handover.accept",
                                "audit.log.view",
                                "audit.log.export",
                                "salaries.salary.approve"};
// The order matters here: the cashier's case takes mid(0, 4) as codes she must lack, while the
// fifth, accounting.handover.accept, is one she holds. A code inserted before it shifts that cut.
const QStringList kAccountantAdds{"accounting.receivables.view", "accounting.receivables.manage",
                                  "accounting.release.decide", "accounting.accountable.manage",
                                  "accounting.handover.accept"};

// Inherits the base constructors so that a derived fixture can start the demo at another moment,
// as PackJanuary does.
class PackFrame : public DemoTest
{
protected:
    using DemoTest::DemoTest;

    // Switches the user by writing the id into the frame, with no sign-in. That is enough for
    // tests that call the demoPack functions directly; the test that goes through the api signs in
    // instead.
    void as(qint64 userId) { frame().currentUserId = userId; }
    QStringList permissionsOf(qint64 userId)
    {
        // The user stays current after the call. PermissionsByRole relies on this when it reads
        // frame().perms() for the same user right afterwards.
        as(userId);
        return demoPackPermissions(frame());
    }
};

// Starts the demo on 14 January 2026, when the month before belongs to another year, to reach the
// year boundary of the salary seed.
class PackJanuary : public PackFrame
{
protected:
    PackJanuary()
        : PackFrame(firmMoment(QDate(2026, 1, 14), QTime(9, 0)))
    {}
};

} // namespace

TEST_F(PackFrame, PermissionsByRole)
{
    struct Case
    {
        qint64 user;
        const char *who;
        QStringList present;
        QStringList absent;
    };
    // Codes that the director alone holds among the users tried here; both the accountant and the
    // cashier must lack them.
    const QStringList audit{"audit.log.view", "audit.log.export", "salaries.salary.approve",
                            "accounting.release.exception"};
    const std::vector<Case> cases{
        {1, "director", kDirectorAdds, {"accounting.handover.create"}},
        {501, "accountant", kAccountantAdds, audit + QStringList{"accounting.handover.create"}},
        {508,
         "cashier",
         {"accounting.handover.accept", "accounting.handover.create"},
         kAccountantAdds.mid(0, 4) + audit},
    };
    for (const Case &c : cases) {
        QStringList p = permissionsOf(c.user);
        for (const QString &code : c.present)
            EXPECT_TRUE(p.contains(code)) << c.who << " lacks " << code.toStdString();
        for (const QString &code : c.absent)
            EXPECT_FALSE(p.contains(code)) << c.who << " holds " << code.toStdString();
        // removeDuplicates returns how many entries it dropped, so 0 means no code is listed
        // twice. It also leaves the list as it was, which the prefix comparison below needs.
        EXPECT_EQ(p.removeDuplicates(), 0) << c.who;
        // The core's set comes first, unchanged.
        const QStringList core = frame().perms();
        EXPECT_EQ(p.mid(0, core.size()), core) << c.who;
    }
    EXPECT_TRUE(permissionsOf(502).isEmpty()) << "a user without roles gets nothing";
}

TEST_F(PackFrame, PermissionsFollowTheCurrentUserAtOnce)
{
    // One frame serves all three users with nothing reset between them, so an answer remembered
    // from the cashier would fail the accountant's check.
    as(508);
    EXPECT_FALSE(demoPackCan(frame(), QStringLiteral("accounting.accountable.manage")));
    as(501);
    EXPECT_TRUE(demoPackCan(frame(), QStringLiteral("accounting.accountable.manage")));
    as(502);
    try {
        demoPackRequire(frame(), QStringLiteral("accounting.handover.accept"));
        // Reached only when demoPackRequire returns normally. Without it a missing refusal would
        // skip the catch block and the test would pass.
        ADD_FAILURE() << "a user without roles passed";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.code, u"FORBIDDEN");
        EXPECT_EQ(e.status, 403);
        EXPECT_EQ(e.message, u"Bu amal uchun ruxsat yoʻq");
    }
}

TEST_F(PackFrame, FeaturesByRole)
{
    struct Case
    {
        qint64 user;
        bool receivables;
        bool accountable;
        bool handoverAccept;
        bool auditExport;
        const char *audit;
        bool templates;
    };
    // The flags are not simply all on or all off by role: the cashier accepts handovers but has no
    // receivables, and the accountant lacks only the audit export. User 502, without roles, still
    // gets all three features, with ops and security enabled but the flags in this table off.
    const std::vector<Case> cases{
        {1, true, true, true, true, "all", true},
        {501, true, true, true, false, "own", true},
        {508, false, false, true, false, "own", false},
        {502, false, false, false, false, "own", false},
    };
    for (const Case &c : cases) {
        as(c.user);
        const OrderedMap<Feature> f = demoPackFeatures(frame(), demoPackPermissions(frame()));
        // Stops the test before entries() is indexed and the find() results are dereferenced. The
        // order of the three features is checked too, not just their presence.
        ASSERT_EQ(f.size(), 3);
        EXPECT_EQ(f.entries()[0].first, u"receivables");
        EXPECT_EQ(f.entries()[1].first, u"ops");
        EXPECT_EQ(f.entries()[2].first, u"security");
        const Feature &r = *f.find(QStringLiteral("receivables"));
        const Feature &ops = *f.find(QStringLiteral("ops"));
        const Feature &sec = *f.find(QStringLiteral("security"));
        EXPECT_EQ(r.enabled, c.receivables) << c.user;
        EXPECT_EQ(r.flag(QStringLiteral("netting")), c.receivables) << c.user;
        EXPECT_TRUE(ops.enabled) << c.user;
        EXPECT_TRUE(sec.enabled) << c.user;
        EXPECT_EQ(ops.flag(QStringLiteral("accountable")), c.accountable) << c.user;
        // Both handovers and handover_accept are held to the same column, so a role that may
        // accept must see both flags, and a role that may not must see neither.
        EXPECT_EQ(ops.flag(QStringLiteral("handovers")), c.handoverAccept) << c.user;
        EXPECT_EQ(ops.flag(QStringLiteral("handover_accept")), c.handoverAccept) << c.user;
        EXPECT_EQ(ops.flag(QStringLiteral("expense_templates")), c.templates) << c.user;
        EXPECT_EQ(ops.option(QStringLiteral("handover_debt_policy")), u"on_accept");
        EXPECT_EQ(sec.flag(QStringLiteral("audit_export")), c.auditExport) << c.user;
        EXPECT_EQ(sec.option(QStringLiteral("audit")), QLatin1String(c.audit)) << c.user;
        EXPECT_FALSE(sec.flag(QStringLiteral("totp_enabled"), true));
    }
}

TEST_F(PackFrame, CapabilitiesPublishTheFrame)
{
    signIn(QStringLiteral("zevardor"));
    // Set before the capabilities are asked for: the published totp_enabled flag must reflect the
    // state in the frame, which FeaturesByRole sees as off.
    frame().pack.totpEnabled = true;
    const Capabilities c = awaitTask(api.capabilities(std::nullopt));
    EXPECT_EQ(c.permissions, demoPackPermissions(frame()));
    EXPECT_TRUE(c.flag(QStringLiteral("security"), QStringLiteral("totp_enabled")));
    EXPECT_TRUE(c.flag(QStringLiteral("receivables"), QStringLiteral("finance_release")));
    EXPECT_TRUE(c.enabled(QStringLiteral("approvals"))) << "the approvals feature stays";
}

TEST_F(PackFrame, SeedFillsTheTablesOnceWithTheirIds)
{
    DemoPackState &f = frame().pack;
    EXPECT_TRUE(f.handovers.raw(raw()).empty());
    // Seeded twice on purpose. The exact table sizes and ids below hold only if the second call
    // adds no rows and takes no new ids.
    demoPackSeed(frame());
    demoPackSeed(frame());

    ASSERT_EQ(f.nettings.size(), 1u);
    // One id sequence runs through the tables in seeding order: netting 7001, templates 7002 and
    // 7003, advances 7004 and 7005, the advance item 7006, handovers 7007 to 7010. A row added or
    // moved in the seed shifts every id after it.
    EXPECT_EQ(f.nettings[0].id, 7001);
    EXPECT_EQ(f.nettings[0].number, u"OH-2026-0001");
    EXPECT_EQ(f.nettings[0].supplier.id, 301);
    EXPECT_EQ(f.nettings[0].amount, Money::som(2400000));
    // It settled its whole amount on both sides (on this day Fargʻona Tekstil owes nothing, so another
    // customer is netted).
    Money customerSide, supplierSide;
    // The conditional picks which total to add to: a share of an "order" counts for the customer,
    // and a share of any other document for the supplier.
    for (const DocShare &share : f.nettingShares.at(f.nettings[0].id))
        (share.doc == u"order" ? customerSide : supplierSide) += share.amount;
    EXPECT_EQ(customerSide, Money::som(2400000));
    EXPECT_EQ(supplierSide, Money::som(2400000));
    EXPECT_EQ(f.nettings[0].date->date(), QDate(2026, 3, 6));

    ASSERT_EQ(f.templates.size(), 2u);
    EXPECT_EQ(f.templates[0].id, 7002);
    EXPECT_EQ(uz(f.templates[0].category.name), u"Ijara");
    EXPECT_EQ(f.templates[0].startMonth, u"2026-01");
    EXPECT_EQ(f.templates[0].endMonth, u"2026-12");
    EXPECT_EQ(f.templates[1].id, 7003);
    EXPECT_EQ(uz(f.templates[1].category.name), u"Aloqa va internet");
    // The second template has no end month, unlike the first, which stops at 2026-12.
    EXPECT_FALSE(f.templates[1].endMonth);

    ASSERT_EQ(f.advances.size(), 2u);
    EXPECT_EQ(f.advances[0].id, 7004);
    EXPECT_EQ(f.advances[0].employee.id, 505);
    EXPECT_EQ(f.advances[1].id, 7005);
    ASSERT_EQ(f.advances[1].items.size(), 1u);
    EXPECT_EQ(f.advances[1].items[0].id, 7006);
    EXPECT_EQ(f.advances[1].balance(), Money::som(180000));
    EXPECT_EQ(f.advances[0].moves.at(0).number, u"CHQ-7004");
    EXPECT_EQ(f.advances[1].moves.at(0).date->date(), QDate(2026, 3, 8));

    ASSERT_EQ(f.handovers.raw(raw()).size(), 4u);
    // Taken yesterday at 04:00, 19:00 and 21:00: at 10:30 only the first has waited a whole day.
    const std::vector<std::tuple<qint64, const char *, qint64, QString>> handovers{
        {7007, "NT-00101", 1, QStringLiteral("pending")},
        {7008, "NT-00102", 0, QStringLiteral("pending")},
        {7009, "NT-00103", 0, QStringLiteral("pending")},
        {7010, "NT-00098", 0, QStringLiteral("accepted")},
    };
    for (std::size_t i = 0; i < handovers.size(); ++i) {
        const auto &[id, number, age, status] = handovers[i];
        EXPECT_EQ(f.handovers.raw(raw())[i].id, id);
        EXPECT_EQ(f.handovers.raw(raw())[i].number, QLatin1String(number));
        // Age counts whole days elapsed, not calendar days: from 04:00 yesterday to 10:30 today is
        // 30.5 hours, so 1, while from 19:00 it is 15.5 hours, so 0.
        EXPECT_EQ(f.handovers.raw(raw())[i].ageDays, age) << number;
        EXPECT_EQ(f.handovers.raw(raw())[i].status, status);
    }
    EXPECT_EQ(f.handovers.raw(raw())[0].holder->id, 502);
    EXPECT_EQ(f.handovers.raw(raw())[0].customer->id, 100);
    EXPECT_TRUE(f.handovers.raw(raw())[0].order.has_value());
    // The sequence rests on the last id handed out, that of the fourth handover. The collections
    // below are numbered from 900 and do not advance it.
    EXPECT_EQ(f.idSeq, 7010);

    ASSERT_FALSE(f.collections.empty());
    EXPECT_LE(f.collections.size(), 8u);
    for (std::size_t i = 0; i < f.collections.size(); ++i) {
        const DemoCollection &c = f.collections[i];
        EXPECT_EQ(c.id, 900 + qint64(i));
        EXPECT_TRUE(c.overdueAmount.isPositive());
        ASSERT_EQ(c.reminders.size(), 2u);
        // Reminder states alternate by position: the second reminder failed in cases 0, 2 and so
        // on, and is pending in cases 1, 3 and so on.
        EXPECT_EQ(c.reminders[1].status, i % 2 ? u"pending" : u"failed");
        EXPECT_EQ(c.log.size(), i == 1 ? 2u : 1u);
        // The opening day is counted back from midnight of the seed day: a case 10 days overdue
        // was opened on 8 March at 00:00.
        EXPECT_EQ(c.openedAt, DemoFrame::midnight(QDate(2026, 3, 18)).addDays(-c.daysOverdue));
    }
    // The non-empty check above is not enough for index 1. That second case is the one with a
    // promise, and the only one with two log entries.
    ASSERT_GE(f.collections.size(), 2u);
    EXPECT_EQ(f.collections[1].promisedAmount, Money::som(1500000));
    EXPECT_EQ(f.collections[1].lastChannel, u"call");

    // February's and March's first three salaries; the third is the director's.
    std::vector<std::pair<qint64, DemoSalaryApproval>> states(f.salaryApprovals.begin(),
                                                              f.salaryApprovals.end());
    // Position carries the meaning below: entries 0 to 2 are February's and 3 to 5 March's, with i
    // % 3 giving the employee. Entry 4, for example, is March's row of employee 501, prepared by
    // 501 and at revision 2.
    ASSERT_EQ(states.size(), 6u);
    for (std::size_t i = 0; i < states.size(); ++i) {
        const FakePayroll *row = nullptr;
        for (const FakePayroll &p : ledger().payroll)
            if (p.id == states[i].first)
                row = &p;
        // Each approval must point at a payroll row that exists; the assertion also stops the test
        // before a null row is read.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->month, i < 3 ? 2 : 3);
        EXPECT_EQ(row->empId, 500 + qint64(i % 3));
        EXPECT_EQ(states[i].second.preparedBy, i % 3 == 2 ? 1 : 501);
        EXPECT_EQ(states[i].second.revision, i % 3 == 1 ? 2 : 1);
    }
}

TEST_F(PackJanuary, NoSalaryStatesForLastYearsDecember)
{
    demoPackSeed(frame());
    // Half of the six states seeded in March: the previous month would be December 2025, so only
    // January's three remain.
    ASSERT_EQ(frame().pack.salaryApprovals.size(), 3u);
    for (const auto &[id, state] : frame().pack.salaryApprovals)
        for (const FakePayroll &p : ledger().payroll)
            if (p.id == id) {
                EXPECT_EQ(p.month, 1);
            }
}

TEST_F(PackFrame, TodayFollowsTheFirmsClockWhileTheSeedKeepsTheBootDay)
{
    // The clock passes midnight after the frame was built but before the first seeding, so the
    // seed day has to come from the boot day and not from the clock at seeding time.
    clock.set(firmMoment(QDate(2026, 3, 19), QTime(0, 5)));
    // One calendar: past midnight the feature sets' today is the frame's, so a netting or an advance
    // dated today is not refused as a day in the future.
    EXPECT_EQ(demoPackToday(frame()), QDate(2026, 3, 19));
    EXPECT_EQ(demoPackToday(frame()), frame().today());
    EXPECT_EQ(demoPackSeedDay(frame()), QDate(2026, 3, 18));
    demoPackSeed(frame());
    EXPECT_EQ(frame().pack.handovers.raw(orv::test::raw())[0].ageDays, 1);
}

TEST_F(PackFrame, ReasonNeedsFiveCharactersAfterTrimming)
{
    // Only the outer white space is cut: "  abcd  " leaves four characters and is refused, while
    // "\tab cd\n" leaves five, the inner space included, and passes.
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("  abcd  "), false},
        {QStringLiteral("abcde"), true},
        {QString(), false},
        {QStringLiteral("\tab cd\n"), true},
    };
    for (const auto &[text, ok] : cases) {
        try {
            demoPackReason(text, QStringLiteral("comment"));
            // Runs only if nothing was thrown, so it fails for a text that should have been
            // refused; the catch block covers the opposite mistake.
            EXPECT_TRUE(ok) << text.toStdString();
        } catch (const ApiError &e) {
            EXPECT_FALSE(ok) << text.toStdString();
            EXPECT_EQ(e.code, u"REASON_REQUIRED");
            EXPECT_EQ(e.status, 422);
            EXPECT_EQ(e.message, u"Sababni yozing (kamida 5 belgi)");
            EXPECT_EQ(fieldErrors(e, QStringLiteral("comment")),
                      QStringList{QStringLiteral("Kamida 5 belgi")});
        }
    }
}

TEST_F(PackFrame, FieldErrorCarriesCodeFieldAndDetails)
{
    // demoPackInvalid returns the error and leaves throwing to its caller. With no code given it
    // falls back to VALIDATION_FAILED.
    const ApiError plain = demoPackInvalid(QStringLiteral("amount"), QStringLiteral("Summa musbat boʻlsin"));
    EXPECT_EQ(plain.code, u"VALIDATION_FAILED");
    EXPECT_EQ(plain.status, 422);
    EXPECT_EQ(fieldErrors(plain, QStringLiteral("amount")),
              QStringList{QStringLiteral("Summa musbat boʻlsin")});
    const ApiError coded = demoPackInvalid(QStringLiteral("x"), QStringLiteral("m"),
                                          QStringLiteral("DATE_IN_FUTURE"), Json{{"max", "2026-03-18"}});
    EXPECT_EQ(coded.code, u"DATE_IN_FUTURE");
    EXPECT_EQ(coded.details["max"], "2026-03-18");
}

TEST_F(PackFrame, EmployeeByNameAndParty)
{
    const EmployeeRef *e = ledger().employee(505);
    ASSERT_TRUE(e);
    EXPECT_EQ(demoEmployeeByName(frame(), e->name), (Ref{505, e->name}));
    // An unknown name is no error: the name is kept and the id is 0, so a caller must not take the
    // returned id as proof of an employee.
    EXPECT_EQ(demoEmployeeByName(frame(), QStringLiteral("Hech kim")), (Ref{0, QStringLiteral("Hech kim")}));

    Counterparty bare;
    bare.id = 9;
    bare.name = QStringLiteral("Bo‘sh");
    // An empty tax number or phone leaves no blank requisite behind. Filled ones come first, in
    // the order inn, phone, followed by the extra pairs passed in.
    EXPECT_TRUE(demoPackParty(bare).requisites.isEmpty());
    Counterparty full = bare;
    full.inn = QStringLiteral("301234567");
    full.phone = QStringLiteral("+998901112233");
    const PackParty p = demoPackParty(full, {{QStringLiteral("bank"), QStringLiteral("Kapitalbank")}});
    ASSERT_EQ(p.requisites.size(), 3);
    EXPECT_EQ(p.requisites.entries()[0], (std::pair<QString, QString>{"inn", "301234567"}));
    EXPECT_EQ(p.requisites.entries()[1].first, u"phone");
    EXPECT_EQ(p.requisites.entries()[2].first, u"bank");
}

TEST_F(PackFrame, GatedWritesRunAtOnceAndReturnTheirResult)
{
    int runs = 0;
    DemoPackStateGateArgs args;
    args.key = QStringLiteral("k-net");
    args.kind = QStringLiteral("money.netting");
    args.amount = Money::som(5);
    // The counter is captured by reference, so it shows that the write ran exactly once and before
    // demoPackGated returned, with its value handed through unchanged.
    const qint64 result = demoPackGated<qint64>(frame(), args, [&runs]() {
        ++runs;
        return qint64(42);
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(runs, 1);
}

TEST_F(PackFrame, ReplayOfAWaitingWriteThrowsItsApproval)
{
    // A key with nothing held under it passes silently. Once k1 has a waiting approval, k2 still
    // passes, so the lookup goes by key and not by whether anything is waiting.
    EXPECT_NO_THROW(demoPackReplay(frame(), QStringLiteral("k1")));
    const qint64 held = holdApproval(frame(), QStringLiteral("k1"), QStringLiteral("debt.installments"));
    EXPECT_NO_THROW(demoPackReplay(frame(), QStringLiteral("k2")));
    try {
        demoPackReplay(frame(), QStringLiteral("k1"));
        ADD_FAILURE() << "no approval thrown";
    } catch (const PendingApproval &p) {
        EXPECT_EQ(p.id, held);
    }
}

} // namespace pack_frame_test
