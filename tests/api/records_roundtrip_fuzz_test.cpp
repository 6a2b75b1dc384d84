// Encodings under fuzzed values. A record that is decoded and encoded again (the session keeps its
// user as JSON, the demo server answers with encoded rows) must encode to text that is valid UTF-8,
// decode again without failing, and be stable from then on. A request body built from any values
// must go over the wire as valid text that reads back unchanged, with its amounts, account keys and
// dates reading back as the values the draft holds (the pending-commands store resends these maps).
#include "api/json_rules.h"
#include "api/models/bank_lines.h"
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"
#include "api/models/collections.h"
#include "api/models/nettings.h"
#include "api/models/expense_templates.h"
#include "api/models/face.h"
#include "api/models/money_drafts.h"
#include "api/models/opening_balance.h"
#include "api/models/outflow.h"
#include "api/models/period_close.h"
#include "api/models/referral.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "api/models/supplies.h"
#include "json_fuzz.h"
#include "money/format.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace records_roundtrip_fuzz_test {

using namespace orv;
using namespace orv::test;

namespace {

// Passed as the last argument of the three expectRobust calls below, so one change here moves the
// cost of the whole file. A case that holds several drafts does proportionally more work per
// round.
constexpr int kRounds = 400;

// Reports by exception and not through a gtest assertion: the checks run inside case bodies, and
// throwing leaves the body at once and carries the message up to expectRobust. Later lines can
// therefore rely on what an earlier require has established.
void require(bool ok, const std::string &what)
{
    if (!ok)
        throw std::logic_error(what);
}

// Encoded text that is not valid UTF-8 throws here (the strict handler), as any sender would.
Json overTheWire(const Json &body)
{
    const std::string text = body.dump();
    Json back = Json::parse(text);
    // The comparison is between the two texts, not the two Json values, so a number that is
    // spelled differently after parsing counts as a change even where it compares equal. The
    // message carries only the first 200 bytes, which keeps a large fuzzed body from flooding the
    // log.
    require(back.dump() == text, "a body that does not read back as sent: " + text.substr(0, 200));
    return back;
}

// decode → encode, then the encoding decoded and encoded twice more: the first round may drop what
// the wire form does not carry (times of day, labels), but our own encoding must decode without a
// failure and come back unchanged.
template<class Decode, class Encode> void requireStable(const Json &input, Decode decode, Encode encode)
{
    // This step stays outside the try on purpose of the result: a decoder that refuses the raw
    // fuzzed input lets its own exception type out, while the same refusal of our own output
    // further down becomes a logic_error. Moving it inside would make the two cases look alike to
    // the caller.
    const Json first = overTheWire(encode(decode(input)));
    // Both strings are declared before the try so that the final comparison can stand after it.
    // Inside the try, its logic_error would be caught as well and reported as an encoding that
    // does not decode.
    std::string second;
    std::string third;
    try {
        // The overTheWire result is used directly here, since it has already been parsed from
        // text. The next line parses the dumped string again, so both trips start from what a
        // reader of the wire would hold.
        second = encode(decode(first)).dump();
        third = encode(decode(Json::parse(second))).dump();
    } catch (const std::exception &e) {
        throw std::logic_error(std::string("our own encoding does not decode: ") + e.what());
    }
    // Only the second and third encodings are compared. A value may still settle between the first
    // and the second, but a change repeated on each trip, such as a time moved by the same offset
    // every round, makes these two differ.
    require(second == third, "an encoding that changes on every round trip: " + second.substr(0, 200));
}

// Values of a draft, drawn from a fuzzed document. Texts also get lone surrogates and other odd
// UTF-16 now and then, which only a QString can hold.
class Values
{
public:
    // The noise is seeded from the document's own text, which ties the odd characters added to a
    // draft to the input that produced it. The dump uses the replace handler because a fuzzed
    // document may hold invalid UTF-8, and the default strict handler would throw here before the
    // case had begun.
    explicit Values(const Json &doc)
        : m_doc(doc)
        , m_noise(fuzzSeed(doc.dump(-1, ' ', false, Json::error_handler_t::replace)))
    {}

    Money amount(const char *key) const { return jr::mLenient(jr::at(m_doc, key)); }
    // Only a JSON null means no amount. A value of the wrong type still goes through the lenient
    // reader, so the optional is set and the callers go on to check it in the body.
    std::optional<Money> amountOrNone(const char *key) const
    {
        return jr::at(m_doc, key).is_null() ? std::nullopt : std::optional<Money>(amount(key));
    }
    // No range is applied, so negative and very large ids reach the drafts as read.
    qint64 id(const char *key) const { return jr::i(jr::at(m_doc, key)); }
    std::optional<qint64> idOrNone(const char *key) const { return jr::in(jr::at(m_doc, key)); }
    // Not const, because it advances m_noise: two calls with the same key may return different
    // texts. A test that wants to compare a text later must keep the first result, whereas amount,
    // account and date can be read again freely.
    QString text(const char *key)
    {
        QString t = jr::s(jr::at(m_doc, key));
        if (m_noise.below(4) == 0)
            t += m_noise.utf16Text(12);
        return t;
    }
    // A null returns before text is called and so draws no noise. The texts read after it get
    // different noise than they would if the value were present.
    std::optional<QString> textOrNone(const char *key)
    {
        return jr::at(m_doc, key).is_null() ? std::nullopt : std::optional<QString>(text(key));
    }
    // A value that does not read as a time becomes an invalid QDateTime, whose date is an invalid
    // QDate. That is how date gives an invalid day, which requireDay then leaves unchecked.
    QDateTime time(const char *key) const { return jr::dt(jr::at(m_doc, key)).value_or(QDateTime()); }
    std::optional<QDateTime> timeOrNone(const char *key) const { return jr::dt(jr::at(m_doc, key)); }
    QDate date(const char *key) const { return time(key).date(); }
    // The key form is tried first, as in the seed's "bank:2" and "cashbox:1". Whatever does not
    // parse as a key is handed to fromJson as the original value, so an account given as an object
    // can be read too.
    AccountRef account(const char *key) const
    {
        const Json &v = jr::at(m_doc, key);
        if (auto r = AccountRef::parseKey(jr::s(v)))
            return *r;
        return AccountRef::fromJson(v);
    }
    bool flag(const char *key) const { return jr::b(jr::at(m_doc, key)); }
    // The middle field of the Allocation is left at its default; only the order id and the amount
    // come from the document. An entry may lack its amount, as the second one in kDraft does, and
    // the lenient reader decides what it is worth.
    std::vector<Allocation> allocations(const char *key) const
    {
        return jr::listOf(jr::at(m_doc, key), [](const Json &a) {
            return Allocation{jr::i(jr::at(a, "order_id")), {}, jr::mLenient(jr::at(a, "amount"))};
        });
    }

private:
    // Held by reference, so the document must outlive the Values object. The cases meet this by
    // building Values as a local inside the lambda that receives the document.
    const Json &m_doc;
    JsonFuzzer m_noise;
};

// Compares Money values and not their spelling, so a body may write an amount with more decimals
// than the input had. The expected value comes from the draft, never from the fuzzed document,
// since reading the document may already have changed it.
void requireAmount(const Json &body, const char *key, const Money &want)
{
    require(moneyFromJson(jr::at(body, key)) == want,
            std::string("the amount \"") + key + "\" does not read back");
}

// A key that does not parse gives an empty optional, which never equals the wrapped account, so it
// fails like a key naming the wrong one. Id 0 is still checked; the skip starts at -1.
void requireAccount(const Json &body, const char *key, const AccountRef &want)
{
    // Negative ids are no account key; everything else must read back as the same account.
    if (want.id >= 0)
        require(AccountRef::parseKey(jr::s(jr::at(body, key))) == std::optional<AccountRef>(want),
                std::string("the account \"") + key + "\" does not read back");
}

// The calendar day of a body reads back as the draft's (days of four-digit years, as pickers give).
void requireDay(const Json &body, const char *key, const QDate &want)
{
    // An invalid date or a year such as 999 ends the check here with nothing said about the body.
    // Years 1000 and 9999 themselves are still compared.
    if (!want.isValid() || want.year() < 1000 || want.year() > 9999)
        return;
    // Only the calendar day is compared, so a body may drop the time of day. A missing or
    // unreadable date gives no value and fails, as does a day shifted by a time zone conversion.
    const auto back = jr::dt(jr::at(body, key));
    require(back && back->date() == want, std::string("the date \"") + key + "\" does not read back");
}

// One seed serves all the draft cases, which pick keys by the kind of value they need and not by
// name: "months" also feeds a day of the month, and "end" a document number. The nulls in "opt_id"
// and "end" start optional fields as absent, and the second allocation has no amount. Changing a
// key or its type here therefore changes the starting point of several cases at once.
const char *kDraft =
    R"({"amount":"150.50","fee":"1.5","total":"1200","account":"bank:2","to":"cashbox:1","date":"2024-03-05",
        "due":"2024-03-20","id":7,"other_id":3,"opt_id":null,"comment":"  izoh  ","name":"Ali","flag":true,
        "months":12,"start":"2024-01","end":null,"allocations":[{"order_id":1,"amount":"50"},{"order_id":2}],
        "rate":"2.5","price":1200.5,"method":"click","kind":"out","type":"company"})";

} // namespace

// Each entry holds a name, a seed document, the body to run and, for some, a fourth member.
// UserInfo, SupplyItem and PayWindow pass nothingAllowed; ClientRow, ContractRow and Allocation
// leave that member out. Keep this difference in mind when copying an entry for a new record.
TEST(RoundTripFuzz, DecodedRecordsEncodeStably)
{
    expectRobust(
        {
            {"UserInfo",
             R"({"id":1,"full_name":"Ali Valiyev","username":"ali","position":"p",
                 "roles":["cashier",{"code":"a"}]})",
             [](const Json &j) {
                 // The seed gives one role as a plain string and one as an object with a code, so
                 // both shapes enter the decoder and must leave in a form that it reads the same
                 // way again.
                 requireStable(j, UserInfo::fromJson, [](const UserInfo &u) { return u.toJson(); });
             },
             nothingAllowed},
            {"ClientRow",
             R"({"id":9,"customer":{"id":1,"code":"C-1","type":"individual","name":"Ali","contact":null,
                 "phone":"+998","inn":""},"manager":{"id":3,"full_name":"M"},"segment":"debtors",
                 "is_blocked":true,
                 "orders_count":4,"open_orders":1,"orders_total":"100","paid":"60","debt":"40",
                 "opening_debt":"0",
                 "advance":"0","balance":null,"overdue":"10","due_soon":"5","days_overdue_max":12,
                 "next_due_date":"2024-03-09","last_order_at":"2024-03-01T23:30:00","first_order_at":null,
                 "credit_limit":"500","created_at":"2023-01-01T09:00:00Z"})",
             [](const Json &j) {
                 // The seed mixes a time without an offset, 23:30 and so close to midnight, with
                 // one marked Z and a bare date. A conversion that shifted them on each trip would
                 // show as a difference between the last two encodings.
                 requireStable(j, ClientRow::fromJson, [](const ClientRow &r) { return r.toJson(); });
             }},
            {"ContractRow",
             R"({"id":4,"number":"SH-12","version":2,"versions_count":3,"status":"ready","status_label":"",
                 "template":"standard","date":"2024-03-05T10:00:00Z","first_date":null,
                 "customer":{"id":1,"name":"Ali","inn":null},"order":{"id":7,"number":"B-7","status":"new",
                 "due_date":"2024-04-01"},"amount":"100","paid":"40","debt":"60","contract_amount":null,
                 "payment_state":"partial","payment_state_label":null,"pdf_path":"/f.pdf","manager":null})",
             [](const Json &j) {
                 requireStable(j, ContractRow::fromJson, [](const ContractRow &r) { return r.toJson(); });
             }},
            {"SupplyItem",
             R"({"id":1,"material_id":null,"code":"M","name":"N","unit":"u","stock_unit":"kg",
                 "quantity":"1,5",
                 "price":1200.5,"freight":0,"vat_amount":"144","cost_total":1344.56,"sale_total":"1479",
                 "stock_qty":0.75})",
             [](const Json &j) {
                 // The numbers are spelled in several ways on purpose of coverage: "1,5" with a
                 // comma, 1200.5 as a JSON number, 0 as an integer and "144" as text. Whatever
                 // spelling the encoder picks has to be one it keeps.
                 requireStable(j, SupplyItem::fromJson, [](const SupplyItem &r) { return r.toJson(); });
             },
             nothingAllowed},
            {"Allocation", R"({"order_id":7,"order_number":"B-7","amount":"150.50"})",
             [](const Json &j) {
                 requireStable(j, Allocation::fromJson, [](const Allocation &a) { return a.toJson(); });
             }},
            {"PayWindow", R"({"from_day":14,"to_day":16,"enforced":true})",
             [](const Json &j) {
                 // A document that is not a window decodes to none and is skipped. Once there is a
                 // window, the round trip starts from its own encoding and no longer from the
                 // fuzzed input, so the decoder has no excuse to refuse it: value() then throws
                 // std::bad_optional_access and the case fails.
                 if (const auto w = PayWindow::fromJson(j))
                     requireStable(
                         w->toJson(), [](const Json &v) { return PayWindow::fromJson(v).value(); },
                         [](const PayWindow &p) { return p.toJson(); });
             },
             nothingAllowed},
        },
        kRounds);
}

// The cases share one course: fill a draft through Values, send its toJson through overTheWire,
// then compare the parsed body with the draft's own fields. Texts have no separate comparison;
// they are covered by the strict dump and the identical second dump.
TEST(RoundTripFuzz, MoneyCommandBodies)
{
    expectRobust(
        {
            {"MoneyDraft", kDraft,
             [](const Json &j) {
                 Values v(j);
                 MoneyDraft d;
                 // Enumerated fields are parsed from the document directly and not through Values,
                 // so they get no noise of their own. What a damaged code turns into is decided by
                 // the parser, and the draft must still encode.
                 d.operationType = parseOperationType(jr::at(j, "kind"));
                 d.account = v.account("account");
                 d.amount = v.amount("amount");
                 d.date = v.date("date");
                 d.method = parse<PayMethod>(jr::at(j, "method"));
                 d.customerId = v.idOrNone("id");
                 d.supplierId = v.idOrNone("other_id");
                 // In the seed this id is null, while the two above start as 7 and 3, so the body
                 // is built with present and absent ids side by side.
                 d.expenseId = v.idOrNone("opt_id");
                 d.counterpartyName = v.textOrNone("name");
                 d.docNumber = v.textOrNone("end");
                 d.comment = v.text("comment");
                 d.allocations = v.allocations("allocations");
                 const Json body = overTheWire(d.toJson());
                 requireAmount(body, "amount", d.amount);
                 requireAccount(body, "account", d.account);
                 requireDay(body, "date", d.date);
                 const Json &allocs = jr::at(body, "allocations");
                 // The sizes must agree before the loop below, because it indexes the body's list
                 // by the draft's positions, and operator[] on a const Json array does no bounds
                 // check.
                 require(allocs.size() == d.allocations.size(), "allocations lost");
                 for (std::size_t k = 0; k < d.allocations.size(); ++k)
                     requireAmount(allocs[k], "amount", d.allocations[k].amount);
             },
             nothingAllowed},
            {"ExpenseDraft", kDraft,
             [](const Json &j) {
                 Values v(j);
                 // The due date is set only when "due" reads as a time. Without that test an
                 // unreadable value would arrive as a present but invalid QDate, which is a
                 // different draft from one with no due date.
                 ExpenseDraft d{v.id("id"),
                                v.amount("amount"),
                                v.date("date"),
                                v.timeOrNone("due") ? std::optional(v.date("due")) : std::nullopt,
                                v.idOrNone("other_id"),
                                v.idOrNone("opt_id"),
                                v.text("comment")};
                 const Json body = overTheWire(d.toJson());
                 requireAmount(body, "amount", d.amount);
                 requireDay(body, "date", d.date);
             },
             nothingAllowed},
            {"TransferDraft", kDraft,
             [](const Json &j) {
                 Values v(j);
                 const TransferDraft d(v.account("account"), v.account("to"), v.amount("amount"),
                                       v.date("date"), v.text("comment"), v.amount("fee"));
                 const Json body = overTheWire(d.toJson());
                 requireAmount(body, "amount", d.amount);
                 requireAmount(body, "fee", d.fee);
                 // The two ends start as "bank:2" and "cashbox:1", so a body that swapped them
                 // would fail here. In the same way the amount 150.50 and the fee 1.5 cannot stand
                 // in for each other.
                 requireAccount(body, "from", d.from);
                 requireAccount(body, "to", d.to);
                 requireDay(body, "date", d.date);
             },
             nothingAllowed},
            {"Owner, refund, advance and pay drafts", kDraft,
             [](const Json &j) {
                 Values v(j);
                 const OwnerMoneyDraft owner{parse<Direction>(jr::at(j, "kind")),
                                             v.account("account"),
                                             v.amount("amount"),
                                             v.date("date"),
                                             v.idOrNone("opt_id"),
                                             v.text("comment")};
                 const RefundDraft refund{v.id("id"), v.amount("amount"), v.account("account"),
                                          v.date("date"), v.text("comment")};
                 // The month is read once and handed to the advance as separate year and month
                 // numbers; the seed "2024-01" is meant for this key.
                 const YearMonth ym = jr::parseMonth(jr::at(j, "start"));
                 const AdvanceDraft advance{v.id("id"),
                                            v.amount("amount"),
                                            v.account("account"),
                                            v.date("date"),
                                            ym.year,
                                            ym.month,
                                            v.text("comment"),
                                            parse<PayMethod>(jr::at(j, "method"))};
                 const PayDraft pay{v.account("account"), v.amount("amount"), v.date("date"),
                                    v.text("comment"), std::nullopt};
                 // The four bodies can share a loop because they use the same names for amount,
                 // account and date. A draft whose body names one of them differently needs its
                 // own checks.
                 for (const Json &body : {overTheWire(owner.toJson()), overTheWire(refund.toJson()),
                                          overTheWire(advance.toJson()), overTheWire(pay.toJson())}) {
                     // Reading the expected values again is sound only because amount, account and
                     // date draw no noise, so they return what the drafts were built from. The
                     // comment text could not be checked this way.
                     requireAmount(body, "amount", v.amount("amount"));
                     requireAccount(body, "account", v.account("account"));
                     requireDay(body, "date", v.date("date"));
                 }
             },
             nothingAllowed},
            {"BankPostDraft", kDraft,
             [](const Json &j) {
                 Values v(j);
                 BankPostDraft d;
                 // Here the operation type is free text, unlike the parsed code in MoneyDraft, so
                 // it can carry the odd UTF-16 that Values adds and still has to encode as valid
                 // text.
                 d.operationType = v.text("kind");
                 d.version = v.idOrNone("id");
                 d.customerId = v.idOrNone("other_id");
                 d.allocations = v.allocations("allocations");
                 d.grossAmount = v.amountOrNone("total");
                 d.feeAmount = v.amountOrNone("fee");
                 d.comment = v.text("comment");
                 const Json body = overTheWire(d.toJson());
                 // An absent amount is not looked for in the body. When one is set it must be
                 // there, whatever the operation type says.
                 if (d.grossAmount)
                     requireAmount(body, "gross_amount", *d.grossAmount);
                 if (d.feeAmount)
                     requireAmount(body, "fee_amount", *d.feeAmount);
                 requireAmount(overTheWire(MatchPart{v.id("id"), v.amount("amount")}.toJson()), "amount",
                               v.amount("amount"));
             },
             nothingAllowed},
            {"BankObserved and opening balances", kDraft,
             [](const Json &j) {
                 Values v(j);
                 requireAmount(overTheWire(BankObserved{v.id("id"), v.amount("amount")}.toJson()), "amount",
                               v.amount("amount"));
                 const OpeningLineInput line{parse<OpeningKind>(jr::at(j, "type")), v.id("id"),
                                             v.amount("total"), v.text("comment")};
                 // The same line goes in twice and the second entry is the one read back below, so
                 // the builder has to keep equal lines apart and in the list, not merge them.
                 const Json body =
                     overTheWire(openingBalanceSaveBody(v.date("date"), v.text("name"), {line, line}));
                 requireDay(body, "as_of", v.date("date"));
                 requireAmount(jr::at(body, "lines")[1], "actual_amount", line.actualAmount);
             },
             nothingAllowed},
        },
        kRounds);
}

TEST(RoundTripFuzz, OperationsAndSettingsBodies)
{
    expectRobust(
        {
            {"AccountableDraft, report item and handover", kDraft,
             [](const Json &j) {
                 Values v(j);
                 // The braces matter for the noise: a braced list evaluates its values from left
                 // to right, so the name draws before the comment. As arguments in parentheses the
                 // order would be left to the compiler, and the texts could differ between builds.
                 const AccountableDraft advance{v.id("id"),    v.amount("amount"),   v.text("name"),
                                                v.time("due"), v.account("account"), v.text("comment")};
                 const Json body = overTheWire(advance.toJson());
                 requireAmount(body, "amount", advance.amount);
                 requireAccount(body, "account", advance.account);
                 // The draft holds a full moment here, but the body is only held to its calendar
                 // day.
                 requireDay(body, "due_date", advance.dueDate.date());
                 // Takes the fee, 1.5 in the seed, and not the advance's 150.50, so the two checks
                 // of this case do not rest on the same number.
                 requireAmount(overTheWire(AccountableReportItem{v.id("id"), v.amount("fee"),
                                                                 v.text("comment"), v.text("kind")}
                                               .toJson()),
                               "amount", v.amount("fee"));
                 const HandoverDraft handover{v.id("id"), v.idOrNone("opt_id"), v.amount("amount"),
                                              v.time("date"), v.text("comment")};
                 requireAmount(overTheWire(handover.toJson()), "amount", handover.amount);
             },
             nothingAllowed},
            {"CollectionLogDraft and NettingDraft", kDraft,
             [](const Json &j) {
                 Values v(j);
                 const CollectionLogDraft log{v.text("kind"),          v.text("type"), v.timeOrNone("due"),
                                              v.amountOrNone("total"), v.time("date"), v.text("name"),
                                              v.text("comment")};
                 const Json body = overTheWire(log.toJson());
                 // The promised amount is looked for only when a promised date is set as well.
                 // With either one missing, the body is still sent and read back, but this field
                 // goes unchecked.
                 if (log.promisedDate && log.promisedAmount)
                     requireAmount(body, "promised_amount", *log.promisedAmount);
                 const NettingDraft netting{v.id("id"), v.id("other_id"), v.amount("amount"), v.time("date"),
                                            v.text("comment")};
                 requireAmount(overTheWire(netting.toJson()), "amount", netting.amount);
             },
             nothingAllowed},
            {"ExpenseTemplateDraft", kDraft,
             [](const Json &j) {
                 Values v(j);
                 ExpenseTemplateDraft d;
                 d.name = v.text("name");
                 d.categoryId = v.id("id");
                 d.supplierId = v.idOrNone("opt_id");
                 d.amount = v.amount("amount");
                 // Nothing limits the day to a real day of the month; a fuzzed number goes in as
                 // it is, and the body still has to encode.
                 d.dayOfMonth = v.id("months");
                 d.startMonth = v.text("start");
                 d.endMonth = v.textOrNone("end");
                 d.prepaidTotal = v.amountOrNone("total");
                 d.prepaidMonths = v.idOrNone("months");
                 d.description = v.text("comment");
                 const Json body = overTheWire(d.toJson());
                 requireAmount(body, "amount", d.amount);
                 (void)overTheWire(d.toJson(false));
                 // Dereferencing prepaidTotal relies on toJson writing the "prepaid" object only
                 // when the total is set. If that condition changes in the model, this check must
                 // change with it.
                 if (const Json &prepaid = jr::at(body, "prepaid"); prepaid.is_object())
                     requireAmount(prepaid, "total", *d.prepaidTotal);
             },
             nothingAllowed},
            {"Customer, supplier and referral policy drafts", kDraft,
             [](const Json &j) {
                 Values v(j);
                 CustomerDraft customer;
                 customer.type = v.text("type");
                 // The field name is fuzzed too, so odd UTF-16 reaches an object key and not just
                 // a value, and the key has to be valid text on the wire as well.
                 customer.fields.insert(v.text("name"), v.text("comment"));
                 customer.fields.insert(QStringLiteral("inn"), v.text("rate"));
                 customer.innVerified = v.flag("flag");
                 (void)overTheWire(customer.toJson());
                 SupplierDraft supplier;
                 supplier.name = v.text("name");
                 supplier.inn = v.textOrNone("rate");
                 supplier.phone = v.textOrNone("comment");
                 supplier.innVerified = v.flag("flag");
                 (void)overTheWire(supplier.toJson());
                 ReferralPolicyDraft policy;
                 policy.name = v.text("name");
                 // The seed's "out" is not a referral mode and parses to None. The amounts below
                 // are still expected in the body, so writing them must not depend on the mode.
                 policy.mode = parse<ReferralMode>(jr::at(j, "kind"));
                 policy.fixedAmount = v.amountOrNone("amount");
                 policy.rate = v.textOrNone("rate");
                 policy.capAmount = v.amountOrNone("total");
                 policy.activeFrom = v.timeOrNone("date");
                 policy.validityDays = v.idOrNone("months");
                 const Json body = overTheWire(policy.toJson());
                 if (policy.fixedAmount)
                     requireAmount(body, "fixed_amount", *policy.fixedAmount);
                 if (policy.capAmount)
                     requireAmount(body, "cap_amount", *policy.capAmount);
             },
             nothingAllowed},
            {"Settings patch, supply prices and face request", kDraft,
             [](const Json &j) {
                 Values v(j);
                 SettingsPatch patch;
                 // The start date stays unset when the document's date does not read, so the patch
                 // is then sent without one and the check below is skipped.
                 if (const auto t = v.timeOrNone("date"))
                     patch.startDate = t->date();
                 // Starts as days 7 and 12 but takes whatever ids the fuzzing gives, even a first
                 // day after the last. Such a window must still read back as equal to the patch's.
                 patch.payWindow = PayWindow{v.id("id"), v.id("months"), v.flag("flag")};
                 patch.clearAdvance = v.flag("flag");
                 patch.webEntryBlockedRoles = QStringList{v.text("name"), v.text("comment")};
                 ClickSettingsPatch click;
                 click.serviceId = v.text("name");
                 click.secretKey = v.textOrNone("comment");
                 click.bankAccountId = v.idOrNone("opt_id");
                 // Assigned after the last of the click fields is filled in, because the patch
                 // takes its own copy; a field set on click later would not reach the body.
                 patch.click = click;
                 const Json body = overTheWire(patch.toJson());
                 if (patch.startDate)
                     requireDay(body, "start_date", *patch.startDate);
                 require(PayWindow::fromJson(jr::at(body, "pay_window")) == patch.payWindow,
                         "the pay window does not read back");
                 (void)overTheWire(SupplyPriceLine{v.id("id"), DecimalNumber::of(jr::d(jr::at(j, "price"))),
                                                   roundSupplyCents(DecimalNumber::of(jr::d(jr::at(j, "total")))),
                                                   roundSupplyCents(DecimalNumber::of(jr::d(jr::at(j, "fee"))))}
                                       .toJson());
                 (void)overTheWire(faceChallengeRequest(parse<FacePurpose>(jr::at(j, "kind"))));
             },
             nothingAllowed},
        },
        kRounds);
}

} // namespace records_roundtrip_fuzz_test
