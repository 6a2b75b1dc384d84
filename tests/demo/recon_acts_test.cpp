// The demo's reconciliation acts over one customer and one supplier added to the seeded books:
// the period's edges, posted records only (a cancelled payment counts for nothing), refunds on the
// right side, saved acts with their numbers and status changes, and the document bytes.
#include "money/firm_clock.h"
#include "api/demo/demo_pack_state.h"
#include "demo_raw_key.h"
#include "api/demo/demo_pdf.h"
#include "api/models/nettings.h"
#include "demo_fixture.h"
#include "l10n/tr.h"
#include "l10n/coded_text.h"
#include "lang_guard.h"
#include "money/format.h"
#include "pdf_tools.h"
#include "write_keys.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>

namespace recon_acts_test {

using namespace orv;
using namespace orv::test;

// Each test starts from one customer whose three orders fall before, on the last day of and after
// the period, and one supplier with a single purchase order before it. Tests add money records
// with post(), then ask the api for an act and compare its opening, lines and closing with sums
// worked out from these few amounts. Changing a date or total in SetUp shifts the expected figures
// of nearly the whole class.
class DemoReconActs : public DemoTest
{
protected:
    // Partners are looked up by these ids, so they must not equal an id already in the seeded
    // books.
    static constexpr qint64 kCustomer = 970;
    static constexpr qint64 kSupplier = 370;
    // Both ends belong to the period: an order dated on the last day is a line of the act.
    const QDate from{2026, 3, 1};
    const QDate to{2026, 3, 10};

    void SetUp() override
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = kCustomer;
        c.name = QStringLiteral("Akt Mijoz");
        frame().ledger.customers.push_back(c);
        addOrder(97001, QDate(2026, 2, 20), 1000000); // before: opening
        addOrder(97002, to, 400000);                  // the last day: a line
        addOrder(97003, to.addDays(1), 900000);       // after: ignored

        Counterparty s;
        s.type = CounterpartyType::Supplier;
        s.id = kSupplier;
        s.name = QStringLiteral("Akt Taʼminotchi");
        frame().ledger.suppliers.push_back(s);
        // Dated before the period, so it never shows as a line; it is the whole of the supplier
        // act's opening, 2 000 000 owed by the firm.
        FakePo p;
        p.id = 37001;
        p.number = QStringLiteral("PO-37001");
        p.suppId = kSupplier;
        p.item = QStringLiteral("Taxta");
        p.date = QDate(2026, 2, 25);
        p.total = Money::som(2000000);
        p.due = QDate(2026, 3, 25);
        frame().ledger.pos.push_back(p);
    }
    // The number is derived from the id, 97002 becoming T-97002, and the tests find an order's
    // line by that text.
    void addOrder(qint64 id, QDate date, qint64 total)
    {
        FakeOrder o;
        o.id = id;
        o.number = QStringLiteral("T-") + QString::number(id);
        o.custId = kCustomer;
        o.item = QStringLiteral("Shkaf");
        o.date = date;
        o.total = Money::som(total);
        frame().ledger.orders.push_back(o);
    }
    // Writes a record straight into the ledger, bypassing the api. The counterparty reference is
    // what ties the money to the partner's act.
    MoneyRecord post(CounterpartyType type, qint64 id, OperationType op, qint64 som, QDate date)
    {
        PostingExtras x;
        CounterpartyRef ref;
        ref.type = type;
        ref.id = id;
        x.counterparty = ref;
        return frame().ledger.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(som), QStringLiteral("t"), date, op, x);
    }
    // The type picks the partner as well as the act's side, so a test cannot pair a supplier act
    // with the customer's id by accident. Without an end date the period is the fixture's own.
    ReconAct preview(const char *type = "customer", std::optional<QDate> end = std::nullopt)
    {
        const bool supplier = QLatin1String(type) == QLatin1String("supplier");
        return awaitTask(api.reconActPreview(from, supplier ? kSupplier : kCustomer, end.value_or(to),
                                             QLatin1String(type)));
    }
};

TEST_F(DemoReconActs, CustomerActCountsPostedRecordsOnlyAndRefundsOnTheDebitSide)
{
    // Before any payment: the February order of 1 000 000 is the opening, the order of 10 March
    // adds 400 000, and the one of 11 March is left out.
    const ReconAct empty = preview();
    EXPECT_EQ(empty.opening, Money::som(1000000));
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_EQ(empty.lines[0].doc, QStringLiteral("T-97002"));
    EXPECT_EQ(empty.closing, Money::som(1400000));

    // Paid before the period, so it only lowers the opening, from 1 000 000 to 700 000.
    post(CounterpartyType::Customer, kCustomer, OperationType::CustomerIn, 300000, QDate(2026, 2, 27));
    post(CounterpartyType::Customer, kCustomer, OperationType::CustomerIn, 500000, QDate(2026, 3, 5));
    const MoneyRecord cancelled =
        post(CounterpartyType::Customer, kCustomer, OperationType::CustomerIn, 250000, QDate(2026, 3, 6));
    // Cancelled inside the period: neither the payment nor its reversal record is a line.
    ASSERT_TRUE(frame().ledger.reverse(orv::test::raw(), cancelled.id, QStringLiteral("Xato"), firmMoment(QDate(2026, 3, 8), QTime(12, 0))));
    // Money given back to the customer raises what he owes again, so it belongs on the debit side
    // with the orders and not as a negative payment among the credits.
    post(CounterpartyType::Customer, kCustomer, OperationType::CustomerRefund, 100000, QDate(2026, 3, 7));

    const ReconAct act = preview();
    EXPECT_EQ(act.opening, Money::som(700000));
    ASSERT_EQ(act.lines.size(), 3u); // payment, refund, order; the cancelled payment and its reversal are out
    // Lines go by date: payment on the 5th, refund on the 7th, order on the 10th.
    EXPECT_EQ(act.lines[0].credit, Money::som(500000));
    EXPECT_EQ(uz(act.lines[0].description), QStringLiteral("Toʻlov (Bank oʻtkazma)"));
    EXPECT_EQ(uz(act.lines[1].description), QStringLiteral("Qaytarish"));
    EXPECT_EQ(act.lines[1].debit, Money::som(100000));
    // Debit is the 100 000 refund plus the 400 000 order. With a credit of 500 000 the act closes
    // at 700 000 + 500 000 − 500 000 = 700 000.
    EXPECT_EQ(act.debit, Money::som(500000));
    EXPECT_EQ(act.credit, Money::som(500000));
    EXPECT_EQ(act.closing, Money::som(700000));
    // The last line's running balance and the act's closing must be the same figure.
    EXPECT_EQ(act.lines.back().balance, act.closing);
    // A positive closing means the partner owes the firm; the supplier test below covers the
    // negative side.
    EXPECT_EQ(act.closingSide, QStringLiteral("counterparty_owes"));
    EXPECT_EQ(act.status, ReconStatus::Preview);
    // A preview is not saved, so it has no id to be read back by.
    EXPECT_FALSE(act.id);
}

TEST_F(DemoReconActs, SupplierActStartsOwedAndAReceivedRefundIsNotOurPayment)
{
    post(CounterpartyType::Supplier, kSupplier, OperationType::SupplierOut, 800000, QDate(2026, 3, 3));
    post(CounterpartyType::Supplier, kSupplier, OperationType::SupplierRefundIn, 50000, QDate(2026, 3, 4));
    const ReconAct act = preview("supplier");
    // The sign is the same for both kinds of partner: below zero, the firm owes.
    EXPECT_EQ(act.opening, Money::som(-2000000));
    ASSERT_EQ(act.lines.size(), 2u);
    // Money paid to the supplier goes to debit and moves the balance towards zero; money he
    // returns goes to credit and moves it away again.
    EXPECT_EQ(act.lines[0].debit, Money::som(800000));
    EXPECT_EQ(act.lines[1].credit, Money::som(50000));
    EXPECT_EQ(act.lines[1].debit, Money());
    // −2 000 000 + 800 000 − 50 000 = −1 250 000. Had the refund been counted as one more payment,
    // the result would be −1 150 000.
    EXPECT_EQ(act.closing, Money::som(-1250000));
    EXPECT_EQ(act.closingSide, QStringLiteral("we_owe"));
    // The supplier as the books hold it: nothing made up for what they do not hold.
    const Counterparty *supplier = ledger().supplier(kSupplier);
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(act.counterparty.name, supplier->name);
    for (const char *invented : {"bank_account", "bank_name", "mfo", "address"})
        EXPECT_FALSE(act.counterparty.requisites.value(QString::fromLatin1(invented))) << invented;
    // An absent tax number and an empty one count as equal here, so the check holds whether or not
    // the supplier has one.
    EXPECT_EQ(act.counterparty.requisites.value(QStringLiteral("inn")).value_or(QString()), supplier->inn);
}

TEST_F(DemoReconActs, PeriodEdgesAndUnknownPartners)
{
    // Start and end are the same day, 1 March, on which the customer has no documents: an act
    // without lines, not a refusal.
    EXPECT_EQ(preview("customer", from).lines.size(), 0u); // one-day period accepted
    // An end one day before the start is refused, and the error is tied to the end date's field.
    const ApiError reversed = refusal(api.reconActPreview(from, kCustomer, from.addDays(-1), QStringLiteral("customer")));
    EXPECT_EQ(reversed.status, 422);
    EXPECT_FALSE(fieldErrors(reversed, QStringLiteral("to")).isEmpty());
    // A default QDate is invalid and stands for a missing start date.
    EXPECT_EQ(refusal(api.reconActPreview(QDate(), kCustomer, to, QStringLiteral("customer"))).status, 422);
    // The same unknown id is asked for as a customer and as a supplier, and the refusal has to
    // name the kind that was asked for.
    EXPECT_EQ(refusal(api.reconActPreview(from, 999999, to, QStringLiteral("customer"))).message,
              QStringLiteral("Mijoz topilmadi"));
    EXPECT_EQ(refusal(api.reconActPreview(from, 999999, to, QStringLiteral("supplier"))).message,
              QStringLiteral("Taʼminotchi topilmadi"));
}

TEST_F(DemoReconActs, SavedActsMoveThroughTheirStatuses)
{
    // The write key c-1 is used again further down, to show that a repeated request does not make
    // a second act.
    const ReconAct first = awaitTask(api.createReconAct(from, kCustomer, testWriteKey(QStringLiteral("c-1")),
                                                        to, QStringLiteral("customer")));
    // Reading an act twice gives it whole both times.
    EXPECT_EQ(awaitTask(api.reconAct(*first.id)).number, first.number);
    // Creating the act is itself its first event.
    EXPECT_EQ(awaitTask(api.reconAct(*first.id)).events.size(), 1u);
    preview(); // a preview takes no number
    const ReconAct second = awaitTask(api.createReconAct(from, kSupplier, testWriteKey(QStringLiteral("c-2")),
                                                         to, QStringLiteral("supplier")));
    // Customer and supplier acts share one sequence of numbers, so the supplier's act takes 0002.
    EXPECT_EQ(first.number, QStringLiteral("AS-2026-0001"));
    EXPECT_EQ(second.number, QStringLiteral("AS-2026-0002"));
    EXPECT_EQ(first.status, ReconStatus::Draft);
    ASSERT_TRUE(first.id);
    const qint64 id = *first.id;
    // The same key with the same request gives back the act already created, here recognized by
    // its id.
    EXPECT_EQ(awaitTask(api.createReconAct(from, kCustomer, testWriteKey(QStringLiteral("c-1")), to,
                                           QStringLiteral("customer")))
                  .id,
              first.id);

    // A dispute needs the partner's closing and a comment.
    EXPECT_FALSE(
        fieldErrors(refusal(api.updateReconAct(id, QStringLiteral("Farq bor"), std::nullopt,
                                               testWriteKey(QStringLiteral("u-0")), ReconStatus::Disputed)),
                    QStringLiteral("counterparty_closing"))
            .isEmpty());
    // The comment is measured without its surrounding spaces, and the single letter left is too
    // short. The key u-0 was already sent with the refused request above, yet this one is judged
    // on its own content: a refusal does not use the key up.
    EXPECT_FALSE(
        fieldErrors(refusal(api.updateReconAct(id, QStringLiteral(" a "), Money::som(1),
                                               testWriteKey(QStringLiteral("u-0")), ReconStatus::Disputed)),
                    QStringLiteral("comment"))
            .isEmpty());

    // Sending asks for neither a closing nor a comment, unlike a dispute.
    const ReconAct sent = awaitTask(api.updateReconAct(
        id, QString(), std::nullopt, testWriteKey(QStringLiteral("u-1")), ReconStatus::Sent));
    EXPECT_EQ(sent.status, ReconStatus::Sent);
    EXPECT_EQ(sent.events.size(), 2u);
    const ReconAct disputed =
        awaitTask(api.updateReconAct(id, QStringLiteral("Bizda boshqacha"), Money::som(1300000),
                                     testWriteKey(QStringLiteral("u-2")), ReconStatus::Disputed));
    // The difference is the firm's closing less the partner's: 1 400 000 − 1 300 000 = 100 000.
    EXPECT_EQ(disputed.difference, first.closing - Money::som(1300000));
    const ReconAct again =
        awaitTask(api.updateReconAct(id, QStringLiteral("Yana tekshirdik"), Money::som(1350000),
                                     testWriteKey(QStringLiteral("u-3")), ReconStatus::Disputed));
    // Created, sent and disputed twice make four; the two refused disputes above left no event.
    EXPECT_EQ(again.events.size(), 4u);

    // An act is confirmed only at its own closing. A partner's figure of 1 against 1 400 000 is
    // refused with a code of its own, and the act stays disputed, so the next request can still
    // confirm it.
    EXPECT_EQ(refusal(api.updateReconAct(id, QString(), Money::som(1), testWriteKey(QStringLiteral("u-4")),
                                         ReconStatus::Confirmed))
                  .code,
              QStringLiteral("ACT_CLOSING_MISMATCH"));
    const ReconAct confirmed = awaitTask(api.updateReconAct(
        id, QString(), first.closing, testWriteKey(QStringLiteral("u-5")), ReconStatus::Confirmed));
    // The difference left by the last dispute, 50 000, is replaced by zero once the closings
    // agree.
    EXPECT_EQ(confirmed.difference, Money());
    EXPECT_EQ(confirmed.opening, first.opening);

    // Closing and comment are both given, so the status alone is the reason for the refusal:
    // nothing leaves Confirmed. The details name both statuses.
    const ApiError e =
        refusal(api.updateReconAct(id, QStringLiteral("Qayta"), Money::som(1),
                                   testWriteKey(QStringLiteral("u-6")), ReconStatus::Disputed));
    EXPECT_EQ(e.code, QStringLiteral("ACT_INVALID_TRANSITION"));
    EXPECT_EQ(e.details.value("from", ""), "confirmed");
    EXPECT_EQ(e.details.value("to", ""), "disputed");
    // Read back after the refusal to see that the stored act did not change.
    EXPECT_EQ(awaitTask(api.reconAct(id)).status, ReconStatus::Confirmed);
    EXPECT_EQ(refusal(api.reconAct(999999)).status, 404);

    // Two acts are saved by now, one of each type; the filter must leave only the supplier's.
    ListQuery q(1, 25);
    q.filters.insert(QStringLiteral("type"), QStringLiteral("supplier"));
    const Paged<ReconAct> suppliers = awaitTask(api.reconActs(q));
    ASSERT_EQ(suppliers.rows.size(), 1u);
    EXPECT_EQ(suppliers.rows[0].id, second.id);

    EXPECT_EQ(awaitTask(api.reconAct(id)).number, first.number);
    const QByteArray pdf = awaitTask(api.reconActPdf(id));
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    // pdfText() wraps the text in one delimiter on each side. They are cut off because the number
    // sits inside a longer title string and not in a string of its own.
    EXPECT_TRUE(pdf.contains(pdfText(QStringLiteral("AS-2026-0001")).mid(1).chopped(1))); // within the title
    // The same act gives the same bytes each time, so nothing that varies between calls, such as
    // the current time, may get into the file.
    EXPECT_EQ(awaitTask(api.reconActPdf(id)), pdf);
    EXPECT_TRUE(booksBalance(ledger()));
}

// Asked in Russian, the act is written in Russian, in a face that has the letters, and a reader gets
// the words back.
TEST_F(DemoReconActs, ARussianActReadsBackInRussian)
{
    // Set before the act is created, so that both saving and rendering happen in Russian.
    LangGuard lang(AppLang::Ru);
    const ReconAct act = awaitTask(api.createReconAct(from, kCustomer, testWriteKey(QStringLiteral("ru-1")),
                                                      to, QStringLiteral("customer")));
    ASSERT_TRUE(act.id);
    const QByteArray pdf = awaitTask(api.reconActPdf(*act.id));
    // Identity-H addresses glyphs by two-byte codes and FontFile3 is a font program embedded in
    // the file. Helvetica, one of the standard PDF fonts, has no Cyrillic in its usual encodings,
    // so it must not appear at all.
    EXPECT_TRUE(pdf.contains("/Encoding /Identity-H"));
    EXPECT_TRUE(pdf.contains("/FontFile3"));
    EXPECT_FALSE(pdf.contains("Helvetica"));
    EXPECT_TRUE(qpdfAccepts(pdf));
    const std::optional<QString> text = pdfToText(pdf);
    // Only the reading back depends on the outside tool; the checks on the raw bytes above have
    // already run when the test is skipped.
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // The closing here is 1 400 000 with no tiyin, so the expected text gets ,00 added by hand.
    // The partner's name stays in Latin letters inside the Russian sentence, as the books hold it.
    for (const QString &line :
         {QStringLiteral("Акт сверки AS-2026-0001"), QStringLiteral("По данным Akt Mijoz"),
          QStringLiteral("за период 01.03.2026 – 10.03.2026"), QStringLiteral("Сальдо"),
          // Kopecks always, as both sides of an act compare them.
          QStringLiteral("Сальдо конечное: ") + plainSpaces(Fmt::amount(act.closing.abs())) +
              (act.closing.tiyinAbs() ? QString() : QStringLiteral(",00")) + QStringLiteral(" сум"),
          QStringLiteral("Дебет"), QStringLiteral("Кредит"), QStringLiteral("Страница 1 из 1"),
          QStringLiteral("Orvanta — демонстрационный режим")})
        EXPECT_TRUE(text->contains(line)) << line.toStdString() << "\n in: " << text->toStdString();
    // Finding the Russian words does not prove that every label was translated, so some Uzbek ones
    // are looked for as well.
    for (const char *uzbek : {"qoldiq", "Davr", "Kontragent", "namuna"})
        EXPECT_FALSE(text->contains(QLatin1String(uzbek))) << uzbek;
}

// A saved act is read later, by whoever opens it: its lines say what each document was in the
// reader's language, whichever language it was saved in. The documents and names stay as the books
// hold them.
TEST_F(DemoReconActs, ASavedActsLinesReadInTheReadersLanguage)
{
    // Gives the act a payment line beside the order of 10 March, so both kinds of description are
    // read.
    post(CounterpartyType::Customer, kCustomer, OperationType::CustomerIn, 250000, QDate(2026, 3, 5));
    // Declared outside the block because the Uzbek guard must end before the act is read in
    // another language, while the id has to outlive it.
    std::optional<qint64> id;
    {
        LangGuard uzbek(AppLang::Uz);
        id = awaitTask(api.createReconAct(from, kCustomer, testWriteKey(QStringLiteral("uz-1")), to,
                                          QStringLiteral("customer")))
                 .id;
    }
    ASSERT_TRUE(id);
    // The Uzbek words of the act's lines: a sale, a payment, its method and the sign note.
    static const QRegularExpression uzbek(QStringLiteral("Buyurtma|sotuv|To\u02BBlov|o\u02BBtkazma|Naqd|qoldiq"));
    for (const AppLang lang : {AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const ReconAct act = awaitTask(api.reconAct(*id));
        ASSERT_GE(act.lines.size(), 2u);
        for (const ReconLine &line : act.lines) {
            const QString words = readableText(line.description);
            EXPECT_FALSE(words.contains(uzbek)) << code(lang).toStdString() << ": " << words.toStdString();
            // An empty description would pass the search for Uzbek words without saying anything,
            // so it is ruled out separately.
            EXPECT_FALSE(words.isEmpty()) << line.doc.toStdString();
        }
        EXPECT_FALSE(readableText(act.signNote).contains(uzbek)) << act.signNote.toStdString();
        // Translating the description must not lose the item: the order's line is found by its
        // document number and still has to contain Shkaf in both languages.
        bool sale = false;
        for (const ReconLine &line : act.lines)
            sale = sale || (line.doc == QStringLiteral("T-97002") && readableText(line.description).contains(u"Shkaf"));
        EXPECT_TRUE(sale) << "the order's line names its item";
    }
}

// The act in each language as a file to look at, only when ORV_SNAP_DIR is set.
TEST_F(DemoReconActs, ActFilesToLookAt)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set ORV_SNAP_DIR to write the documents";
    QDir().mkpath(dir);
    // One act is saved and then rendered three times, so the files differ by language only and not
    // by number or figures.
    const ReconAct act = awaitTask(api.createReconAct(from, kCustomer, testWriteKey(QStringLiteral("look-1")),
                                                      to, QStringLiteral("customer")));
    ASSERT_TRUE(act.id);
    for (const auto &[lang, name] : {std::pair{AppLang::Uz, "uz"}, std::pair{AppLang::Ru, "ru"}, std::pair{AppLang::En, "en"}}) {
        // Lives for one turn of the loop, so each file is rendered in its own language.
        LangGuard guard(lang);
        QFile file(QDir(dir).filePath(QStringLiteral("act-%1.pdf").arg(QLatin1String(name))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(awaitTask(api.reconActPdf(*act.id)));
    }
}

} // namespace recon_acts_test

