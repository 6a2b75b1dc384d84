// What a user makes is theirs: a key answers only its sender, and a draft, an attached file or an
// exported file of one user is not found for anyone else, whatever id they try.
#include "api/demo/demo_access.h"
#include "api/models/attachments.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/search_export.h"
#include "api/models/session.h"
#include "demo_fixture.h"
#include "demo_raw_key.h"
#include "write_keys.h"

#include <QRegularExpression>

#include <functional>
#include <set>

namespace own_records_test {

using namespace orv;
using namespace orv::test;

class DemoOwnRecords : public DemoTest
{
protected:
    // A cash entry of the signed-in user into an account of theirs.
    MoneyDraft cashIn(const AccountRef &account, qint64 som, const QString &comment)
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = account;
        d.method = account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
        d.amount = Money::som(som);
        d.date = frame().today();
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        d.comment = comment;
        return d;
    }

    std::size_t journalSize() { return ledger().records(raw()).size(); }

    // The first cashbox the seed gives a user.
    AccountRef cashboxOf(qint64 userId)
    {
        for (const auto &[box, cashiers] : ledger().cashboxCashiers)
            if (std::find(cashiers.begin(), cashiers.end(), userId) != cashiers.end())
                return AccountRef{AccountType::Cashbox, box, {}};
        return FakeData::cashbox1();
    }
};

// Two users send writes under the same key: each is booked and answered as its own, and the second
// sender is not handed the first one's record. The command status of the key answers its sender only.
TEST_F(DemoOwnRecords, AKeyBelongsToItsSender)
{
    // A key is handed on, never copied: each send takes its own of the same text.
    const QString shared = QStringLiteral("same-key");
    unlockAs(QStringLiteral("zevardor"));
    const std::size_t before = journalSize();
    const MoneyRecord first =
        awaitTask(api.createMoney(cashIn(FakeData::bank3(), 5000000, QStringLiteral("A")), testWriteKey(shared)));
    // The same sender again under the key: the same record, nothing more booked.
    const MoneyRecord again =
        awaitTask(api.createMoney(cashIn(FakeData::bank3(), 5000000, QStringLiteral("A")), testWriteKey(shared)));
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(journalSize(), before + 1);

    unlockAs(QStringLiteral("kassir"));
    const AccountRef till = cashboxOf(FakeData::kCashierId);
    const MoneyRecord second = awaitTask(api.createMoney(cashIn(till, 70000, QStringLiteral("B")), testWriteKey(shared)));
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.account.key(), till.key());
    EXPECT_EQ(second.amount, Money::som(70000));
    EXPECT_EQ(journalSize(), before + 2) << "the cashier's write was booked";
    const MoneyRecord *booked = ledger().find(raw(), second.id);
    ASSERT_NE(booked, nullptr);
    EXPECT_EQ(booked->comment, QStringLiteral("B"));
    EXPECT_EQ(ledger().find(raw(), first.id)->amount, Money::som(5000000))
        << "the first write stands as it was";

    // The key is known to each of its senders, and to nobody else.
    EXPECT_TRUE(awaitTask(api.commandStatus(shared)).succeeded);
    unlockAs(QStringLiteral("direktor"));
    const std::optional<ApiError> unknown = errorOf(api.commandStatus(shared));
    ASSERT_TRUE(unknown.has_value()) << "another user's key is no answer of the director's";
    EXPECT_EQ(unknown->status, 404);
}

// A user's draft, attached file and exported file, tried by id by every other user, by every
// operation that names one: not found, as if it did not exist, and untouched. Their maker still has them.
TEST_F(DemoOwnRecords, AnotherUsersFilesAreNotFound)
{
    unlockAs(QStringLiteral("zevardor"));
    const DraftInfo draft = awaitTask(api.createDraft(Money::som(98000000), testWriteKey(QStringLiteral("d")),
                                                      QStringLiteral("money"), Json{{"amount", "98000000"}},
                                                      QStringLiteral("Bank draft")));
    const ExportJob exported = awaitTask(api.createExport(QStringLiteral("money"), QStringLiteral("csv"),
                                                          Json::object(), testWriteKey(QStringLiteral("e"))));
    const MoneyRecord bankEntry = awaitTask(api.createMoney(
        cashIn(FakeData::bank3(), 1000, QStringLiteral("evidence")), testWriteKey(QStringLiteral("m"))));
    const Attachment file = awaitTask(
        api.uploadAttachment(AttachmentOwner{QStringLiteral("money"), bankEntry.id}, QByteArray("%PDF-1.4\n"),
                             QString(), QStringLiteral("bank.pdf"), testWriteKey(QStringLiteral("a")),
                             QStringLiteral("receipt"), QString(), std::nullopt));

    struct Try
    {
        const char *what;
        std::function<std::optional<ApiError>(FakeOrvApi &)> refusal;
    };
    const QString draftId = draft.id;
    const QString exportId = exported.id;
    const qint64 fileId = file.id;
    const std::vector<Try> tries{
        {"draft", [draftId](FakeOrvApi &a) { return errorOf(a.draft(draftId)); }},
        {"updateDraft",
         [draftId](FakeOrvApi &a) {
             return errorOf(a.updateDraft(draftId, std::nullopt, testWriteKey(QStringLiteral("u")),
                                          Json::object(), QStringLiteral("mine now"), 1));
         }},
        {"exportStatus", [exportId](FakeOrvApi &a) { return errorOf(a.exportStatus(exportId)); }},
        {"exportDownload", [exportId](FakeOrvApi &a) { return errorOf(a.exportDownload(exportId)); }},
        {"attachmentDownload", [fileId](FakeOrvApi &a) { return errorOf(a.attachmentDownload(fileId)); }},
        {"deleteAttachment",
         [fileId](FakeOrvApi &a) {
             return errorOf(
                 a.deleteAttachment(fileId, testWriteKey(QStringLiteral("x")), QStringLiteral("not mine")));
         }},
    };
    // The cashiers may work with drafts and files of their own: another's is not found. The director
    // keeps no drafts: the door refuses the draft operations before any draft is looked at.
    for (const char *login : {"kassir", "kassir2", "direktor"}) {
        unlockAs(QString::fromLatin1(login));
        const bool drafting = frame().can(QStringLiteral("payments.payment.create"));
        for (const Try &t : tries) {
            const std::optional<ApiError> e = t.refusal(api);
            ASSERT_TRUE(e.has_value()) << login << ": " << t.what << " reached another user's record";
            if (!drafting && QLatin1String(t.what).contains(QLatin1String("raft"))) {
                EXPECT_EQ(e->code, QStringLiteral("FORBIDDEN")) << login << ": " << t.what;
                continue;
            }
            EXPECT_EQ(e->status, 404) << login << ": " << t.what;
            EXPECT_EQ(e->code, QStringLiteral("NOT_FOUND")) << login << ": " << t.what;
        }
        if (!drafting)
            continue;
        // Deleting another's draft is deleting a draft that is not there: it succeeds and changes nothing.
        EXPECT_FALSE(errorOf(api.deleteDraft(draftId)).has_value()) << login;
        const Paged<DraftInfo> drafts = awaitTask(api.drafts(QStringLiteral("money"), 50));
        for (const DraftInfo &d : drafts.rows)
            EXPECT_NE(d.id, draftId) << login << " lists another user's draft";
    }

    // The maker's own are all still there, as they were made.
    unlockAs(QStringLiteral("zevardor"));
    EXPECT_EQ(awaitTask(api.draft(draftId)).title, QStringLiteral("Bank draft"));
    EXPECT_EQ(awaitTask(api.exportStatus(exportId)).id, exportId);
    EXPECT_EQ(awaitTask(api.attachmentDownload(fileId)), QByteArray("%PDF-1.4\n"));
}

// A view of the firm's books reaches every record of the books but nobody's private one: an operation
// run under such a row (here the export download, its row changed to the firm's view) finds neither
// another's export nor, through it, the maker's own.
TEST_F(DemoOwnRecords, TheFirmsViewHandsOverNobodysPrivateRecord)
{
    unlockAs(QStringLiteral("direktor"));
    const ExportJob director = awaitTask(api.createExport(QStringLiteral("money"), QStringLiteral("csv"),
                                                          Json::object(), testWriteKey(QStringLiteral("e"))));
    unlockAs(QStringLiteral("zevardor"));
    const ExportJob mine = awaitTask(api.createExport(QStringLiteral("money"), QStringLiteral("csv"),
                                                      Json::object(), testWriteKey(QStringLiteral("e"))));
    DemoAccess firmWide = *demoAccess(QStringLiteral("exportDownload"));
    firmWide.sees = DemoSees::Firm;
    const DemoAccessSubstitute substitute(firmWide);
    for (const QString &id : {director.id, mine.id}) {
        const std::optional<ApiError> e = errorOf(api.exportDownload(id));
        ASSERT_TRUE(e.has_value()) << "the firm's view handed over a private file";
        EXPECT_EQ(e->status, 404);
    }
}

// A request to change an entry the cashier does not reach answers exactly as one about an id the books
// do not hold, so the answer tells no cashier which ids exist; and neither is kept.
TEST_F(DemoOwnRecords, AChangeRequestOutOfReachAnswersAsOneAboutNothing)
{
    const qint64 missing = 99999999;
    ASSERT_EQ(ledger().find(raw(), missing), nullptr);
    const MoneyRecord *bank = nullptr;
    for (const MoneyRecord &r : ledger().records(raw()))
        if (r.account.type == AccountType::Bank)
            bank = &r;
    ASSERT_NE(bank, nullptr);
    const qint64 outOfReach = bank->id;
    unlockAs(QStringLiteral("kassir"));
    const auto ask = [this](qint64 entryId) {
        return refusal(api.requestEntryChange(QStringLiteral("delete"), entryId, QStringLiteral("payments"),
                                              std::nullopt, QStringLiteral("kassir: notoʻgʻri raqam")));
    };
    const ApiError none = ask(missing);
    const ApiError other = ask(outOfReach);
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(other.status, none.status);
    EXPECT_EQ(other.code, none.code);
    EXPECT_EQ(other.message, none.message);
    unlockAs(QStringLiteral("zevardor"));
    EXPECT_TRUE(awaitTask(api.entryChanges(std::nullopt)).empty()) << "a refused request was kept";
}

// Ids of what users make tell nothing of anyone else's: they are no counter that runs on from one
// user's id to the next.
TEST_F(DemoOwnRecords, FileIdsAreNotACounter)
{
    unlockAs(QStringLiteral("zevardor"));
    QStringList exports;
    QStringList drafts;
    for (int i = 0; i < 3; ++i) {
        exports << awaitTask(api.createExport(QStringLiteral("money"), QStringLiteral("csv"), Json::object(),
                                              testWriteKey(QStringLiteral("e%1").arg(i))))
                       .id;
        drafts << awaitTask(api.createDraft(std::nullopt, testWriteKey(QStringLiteral("d%1").arg(i)),
                                            QStringLiteral("money"), Json::object(), QStringLiteral("t")))
                      .id;
    }
    // A counter's ids differ from each other in their last characters only.
    const auto commonPrefix = [](const QString &a, const QString &b) {
        qsizetype n = 0;
        while (n < a.size() && n < b.size() && a[n] == b[n])
            ++n;
        return n;
    };
    for (const QStringList &ids : {exports, drafts})
        for (int i = 1; i < ids.size(); ++i) {
            EXPECT_GE(ids[i].size(), 8) << ids[i].toStdString();
            EXPECT_LT(commonPrefix(ids[i - 1], ids[i]), ids[i].size() - 4)
                << ids[i - 1].toStdString() << " then " << ids[i].toStdString();
        }
}

// A cashier's journal is her cashbox's entries, whoever booked them: the salary payouts and advances
// the seed paid from her till are among them, and nothing of any other account is.
TEST_F(DemoOwnRecords, ACashiersJournalHoldsHerTillsPayouts)
{
    unlockAs(QStringLiteral("kassir"));
    const AccountRef till = cashboxOf(FakeData::kCashierId);
    QDate first = frame().today();
    std::set<qint64> payouts;
    for (const MoneyRecord &r : ledger().records(raw())) {
        first = std::min(first, r.date.date());
        if (r.account.key() == till.key() && r.status == MoneyStatus::Posted &&
            (r.operationType == OperationType::SalaryOut || r.operationType == OperationType::AdvanceOut))
            payouts.insert(r.id);
    }
    ASSERT_FALSE(payouts.empty()) << "the seed pays some salary from the main till";

    ListQuery q(1, 100);
    q.from = first;
    q.to = frame().today();
    std::set<qint64> seen;
    for (;; ++q.page) {
        const Paged<MoneyRecord> page = awaitTask(api.money(q));
        for (const MoneyRecord &r : page.rows) {
            const auto cashiers = ledger().cashboxCashiers.find(r.account.id);
            EXPECT_TRUE(r.account.type == AccountType::Cashbox && cashiers != ledger().cashboxCashiers.end() &&
                        std::count(cashiers->second.begin(), cashiers->second.end(), FakeData::kCashierId))
                << "entry " << r.id << " is not of her cashbox";
            seen.insert(r.id);
        }
        if (page.rows.empty() || q.page * q.perPage >= page.total)
            break;
    }
    for (const qint64 id : payouts)
        EXPECT_TRUE(seen.count(id)) << "payout " << id << " is missing from the cashier's journal";
}

} // namespace own_records_test
