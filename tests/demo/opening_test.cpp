// Opening balances: the proposal from the books, the preparer's save with its line checks, and the
// second person's approval that fixes and locks the start date.
#include "api/models/opening_balance.h"
#include "demo_raw_key.h"
#include "api/models/settings_admin.h"
#include "demo_fixture.h"
#include "write_keys.h"

namespace opening_test {

using namespace orv;
using namespace orv::test;

namespace {

// Follows an opening-balance document from the proposal through a saved draft to its approval.
// proposal() supplies the system amounts, accountLines() turns the cashbox and bank lines into
// input, and save() stores them under a write key. Whoever signed in last decides what the next
// call may do: zevardor prepares, direktor approves, and kassir is refused. Approval needs a draft
// saved earlier by somebody else, so the order of sign-ins and saves within a test matters.
class DemoOpening : public DemoTest
{
protected:
    // Saving is accepted for this day alone; the refusal for another day quotes it as 01.10.2026.
    const QDate start{2026, 10, 1};

    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    OpeningDoc proposal(const QDate &day) { return awaitTask(api.openingProposal(day)); }

    // Every proposed account line at its system amount.
    QList<OpeningLineInput> accountLines()
    {
        // The actual amount equals the system amount, so no line has a difference and the reason
        // can stay empty. The seeded accounts give four lines, cashboxes 1 and 2 and then banks 3
        // and 4, and the tests address them by index.
        QList<OpeningLineInput> out;
        for (const OpeningLine &l : proposal(start).lines)
            if (l.kind == OpeningKind::Cashbox || l.kind == OpeningKind::Bank)
                out.append(OpeningLineInput{l.kind, l.refId, l.systemAmount, {}});
        return out;
    }

    // A write key stands for one request, and repeating it answers the first result. A test that
    // saves again with other content must therefore pass its own key instead of the default.
    OpeningDoc save(QList<OpeningLineInput> lines, const QString &key = QStringLiteral("save-1"),
                    const QString &note = QStringLiteral("izoh"))
    {
        return awaitTask(api.saveOpening(start, testWriteKey(key), std::move(lines), note));
    }
};

} // namespace

TEST_F(DemoOpening, ProposalFromTheBooks)
{
    const QDate today(2026, 3, 18);
    const OpeningDoc p = proposal(today);
    EXPECT_EQ(p.status, u"proposal");
    EXPECT_FALSE(p.id);
    ASSERT_GE(p.lines.size(), 4);
    EXPECT_EQ(p.lines[0].key(), u"cashbox:1");
    EXPECT_EQ(p.lines[0].systemAmount, ledger().accountOpeningAt(orv::test::raw(), FakeData::cashbox1(), today));
    EXPECT_EQ(p.lines[1].key(), u"cashbox:2");
    EXPECT_EQ(p.lines[2].refType, u"bank_account");
    EXPECT_EQ(p.lines[3].key(), u"bank:4");
    // Account lines are checked by position, but these by presence: at least one customer with a
    // positive amount, one supplier, and one employee whose reference is a user.
    bool customer = false, supplier = false, employee = false;
    for (const OpeningLine &l : p.lines) {
        customer = customer || (l.kind == OpeningKind::Customer && l.systemAmount.isPositive());
        supplier = supplier || l.kind == OpeningKind::Supplier;
        employee = employee || (l.kind == OpeningKind::Employee && l.refType == u"user");
    }
    EXPECT_TRUE(customer && supplier && employee);

    // A day after today takes the current balances.
    EXPECT_EQ(proposal(start).lines[0].systemAmount, ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()));

    // An archived cashbox is left out.
    signIn(QStringLiteral("direktor"));
    // The new cashbox lands at index 2, after the two seeded ones and ahead of the banks. Once it
    // is archived, bank:3 is back at that index.
    const qint64 id = awaitTask(api.createCashbox(QStringLiteral("Eski"))).ref.id;
    EXPECT_EQ(proposal(start).lines[2].key(), QStringLiteral("cashbox:") + QString::number(id));
    awaitTask(api.updateCashbox(id, false));
    EXPECT_EQ(proposal(start).lines[2].key(), u"bank:3");
}

TEST_F(DemoOpening, SaveChecksTheLines)
{
    // The key "k" serves the refused saves and then the accepted one, so a refusal does not use up
    // a key.
    const ApiError date =
        refusal(api.saveOpening(QDate(2026, 9, 1), testWriteKey(QStringLiteral("k")), {}, {}));
    EXPECT_EQ(date.code, u"OPENING_DATE_MISMATCH");
    EXPECT_EQ(date.message, u"Boshlangʻich qoldiq faqat hisob boshlanishi sanasiga (01.10.2026) kiritiladi");
    EXPECT_EQ(fieldErrors(date, QStringLiteral("as_of")),
              QStringList{QStringLiteral("Hisob boshlanishi sanasi")});

    QList<OpeningLineInput> lines = accountLines();
    // Line numbers in errors count from zero: the four account lines take 0 to 3, so this unknown
    // customer is reported as lines.4.
    lines.append(OpeningLineInput{OpeningKind::Customer, 4242, Money::som(1), QStringLiteral("x")});
    const ApiError unknown = refusal(api.saveOpening(start, testWriteKey(QStringLiteral("k")), lines, {}));
    EXPECT_EQ(unknown.message, u"Qator notoʻgʻri");
    EXPECT_EQ(fieldErrors(unknown, QStringLiteral("lines.4")), QStringList{QStringLiteral("kind/ref_id")});

    lines = accountLines();
    // The copy goes in right behind its original, and the error points at the second of the pair,
    // index 1.
    lines.insert(1, lines[0]);
    const ApiError twice = refusal(api.saveOpening(start, testWriteKey(QStringLiteral("k")), lines, {}));
    EXPECT_EQ(twice.message, u"Takror qator");
    EXPECT_EQ(fieldErrors(twice, QStringLiteral("lines.1")), QStringList{QStringLiteral("cashbox:1")});

    lines = accountLines();
    // The smallest possible difference, one minor unit, already demands a reason, and a reason of
    // blanks counts as none.
    lines[2].actualAmount = lines[2].actualAmount + Money::fromMinor(1);
    lines[2].reason = QStringLiteral("   ");
    const ApiError reason = refusal(api.saveOpening(start, testWriteKey(QStringLiteral("k")), lines, {}));
    EXPECT_EQ(reason.code, u"REASON_REQUIRED");
    EXPECT_EQ(reason.message, u"Farq bor — sababni yozing (Kapitalbank · asosiy)");
    EXPECT_EQ(fieldErrors(reason, QStringLiteral("lines.2.reason")),
              QStringList{QStringLiteral("Sabab majburiy")});
    EXPECT_TRUE(frame().openingDocs.empty()) << "refusals store nothing";

    lines[2].reason = QStringLiteral("  bank koʻchirmasi  ");
    const OpeningDoc doc = awaitTask(
        api.saveOpening(start, testWriteKey(QStringLiteral("k")), lines, QStringLiteral("birinchi")));
    EXPECT_EQ(doc.status, u"draft");
    // Four refusals came before this save, and the document still gets id 1, so a refused save
    // takes no number.
    EXPECT_EQ(doc.id, 1);
    EXPECT_EQ(doc.lines[2].reason, u"bank koʻchirmasi");
    EXPECT_EQ(doc.preparedBy, ledger().accountantName());
    EXPECT_EQ(doc.preparedById, 501);
}

TEST_F(DemoOpening, SavingTheSameDayAgainReplacesTheDraft)
{
    const OpeningDoc first = save(accountLines(), QStringLiteral("a"), QStringLiteral("birinchi"));
    const OpeningDoc replay = save(accountLines(), QStringLiteral("a"), QStringLiteral("birinchi"));
    EXPECT_EQ(replay.id, first.id) << "the same request under its key answers the first result";
    // A new key makes this a new request, but the day is the same, so the draft keeps its id. Its
    // lines are replaced as a whole, not merged: four become two. A draft may leave accounts out;
    // approval is where that is refused.
    const OpeningDoc second = save(accountLines().mid(0, 2), QStringLiteral("b"), QStringLiteral("ikkinchi"));
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.lines.size(), 2);
    ASSERT_EQ(awaitTask(api.openingBalances()).size(), 1u);
    EXPECT_EQ(awaitTask(api.openingBalances())[0].note, u"ikkinchi");
}

TEST_F(DemoOpening, FourEyesApproval)
{
    // The last account line is bank 4, the "Ipoteka bank" that the refusal further down names as
    // missing.
    QList<OpeningLineInput> withoutBank4 = accountLines();
    withoutBank4.removeLast();
    const qint64 incompleteId = *save(withoutBank4).id;
    EXPECT_EQ(refusal(api.approveOpening(incompleteId, testWriteKey(QStringLiteral("ap-0")))).status, 403)
        << "the accountant cannot approve at all";

    signIn(QStringLiteral("direktor"));
    EXPECT_EQ(refusal(api.approveOpening(99, testWriteKey(QStringLiteral("ap-1")))).message,
              u"Hujjat topilmadi");
    const ApiError incomplete =
        refusal(api.approveOpening(incompleteId, testWriteKey(QStringLiteral("ap-1"))));
    EXPECT_EQ(incomplete.code, u"OPENING_INCOMPLETE");
    EXPECT_EQ(incomplete.message, u"Quyidagi hisoblar uchun haqiqiy qoldiq kiritilmagan: Ipoteka bank");
    EXPECT_EQ(incomplete.details["missing"][0], "Ipoteka bank");

    // The director saves a complete draft (replacing the accountant's) and may not approve it.
    const OpeningDoc own =
        awaitTask(api.saveOpening(start, testWriteKey(QStringLiteral("save-d")), accountLines(), {}));
    EXPECT_EQ(own.id, incompleteId);
    EXPECT_EQ(refusal(api.approveOpening(own.id.value(), testWriteKey(QStringLiteral("ap-1")))).code,
              u"SELF_APPROVAL_FORBIDDEN");

    // The accountant saves once more so that the director is no longer the preparer. The same
    // document, refused to the director a moment ago, can then be approved.
    signIn(QStringLiteral("zevardor"));
    save(accountLines(), QStringLiteral("save-2")); // without customer lines: still complete
    signIn(QStringLiteral("direktor"));
    const OpeningDoc approved =
        awaitTask(api.approveOpening(own.id.value(), testWriteKey(QStringLiteral("ap-2"))));
    EXPECT_EQ(approved.status, u"approved");
    EXPECT_EQ(approved.approvedBy, u"Rahimov Anvar");
    EXPECT_EQ(approved.approvedAt, clock.now());

    // Approval reaches into the settings too: it leaves the start date set to the document's day
    // and locked.
    const AccountingSettings settings = awaitTask(api.settings());
    EXPECT_EQ(settings.startDate->date(), start);
    EXPECT_TRUE(settings.startDateLocked);
    EXPECT_EQ(awaitTask(api.approveOpening(own.id.value(), testWriteKey(QStringLiteral("ap-2")))).status,
              u"approved")
        << "the same key answers the approved document";
    // Under a new key this is a second approval, not a repeat of the first, so it is refused.
    EXPECT_EQ(refusal(api.approveOpening(own.id.value(), testWriteKey(QStringLiteral("ap-3")))).code,
              u"OPENING_ALREADY_APPROVED");
    signIn(QStringLiteral("zevardor"));
    EXPECT_EQ(
        refusal(api.saveOpening(start, testWriteKey(QStringLiteral("save-3")), accountLines(), {})).code,
        u"OPENING_ALREADY_APPROVED");

    // The start date is fixed now; the pay windows can still change.
    signIn(QStringLiteral("direktor"));
    // A settings patch carries the fields that are set on it, so the locked date and the pay
    // window are tried in separate patches.
    SettingsPatch move;
    move.startDate = QDate(2026, 11, 1);
    EXPECT_EQ(refusal(api.updateSettings(move)).code, u"START_DATE_LOCKED");
    SettingsPatch window;
    window.payWindow = PayWindow{10, 12, false};
    EXPECT_EQ(awaitTask(api.updateSettings(window)).payWindow, (PayWindow{10, 12, false}));
    EXPECT_TRUE(booksBalance(ledger())) << "approval moves no money";
}

TEST_F(DemoOpening, OnlyThoseWhoPrepareOrApproveMayRead)
{
    signIn(QStringLiteral("kassir"));
    const ApiError e = refusal(api.openingBalances());
    EXPECT_EQ(e.code, u"FORBIDDEN");
    EXPECT_EQ(e.message, u"Bu amal uchun ruxsat yoʻq");
    EXPECT_EQ(refusal(api.openingProposal(start)).message, u"Bu amal uchun ruxsat yoʻq");
    // The date is the accepted one, so the refusal comes from the missing permission and not from
    // the date check.
    EXPECT_EQ(refusal(api.saveOpening(start, testWriteKey(QStringLiteral("k")), {}, {})).message,
              u"Bu amal uchun ruxsat yoʻq");
}

} // namespace opening_test
