/*
 * Creates customers and suppliers in the demo ledger, and answers tax number lookups and outflow
 * confirmation requests. The coroutines await the demo's wait before they touch the ledger, and
 * report refusals by throwing. Input is checked in full before anything is appended, so a refused
 * draft leaves the lists as they were. Both ways of creating a supplier go through
 * demoAddSupplier, while customers have their own rules; the phone and tax number checks are
 * shared.
 */
#include "api/demo/demo_extras_api.h"

#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/demo/demo_warehouse_api.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/write_key_wire.h"

#include <QRegularExpression>

namespace orv {

namespace {

// The keys of the map are the draft's own field names, so a form can put each message beside its
// input. The map is moved into the error and cannot be used afterwards.
ApiError counterpartyValidation(FieldErrors errors)
{
    return demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kiritilgan maʼlumot notoʻgʻri"), 422,
                    Json(), std::move(errors));
}

// A new customer or supplier: id 9000 plus the list's length before the append.
Counterparty newCounterparty(std::vector<Counterparty> &list, CounterpartyType type, QString name,
                             QString phone, QString inn)
{
    Counterparty c;
    c.type = type;
    // With 12 entries in the list the new id is 9012. Ids stay distinct only as long as entries
    // are not removed. Customers and suppliers count from separate lists, so the two can share a
    // number and the type is needed to tell them apart.
    c.id = 9000 + qint64(list.size());
    c.name = std::move(name);
    c.phone = std::move(phone);
    c.inn = std::move(inn);
    // The list gets a copy, so later changes to the returned value do not reach the ledger.
    list.push_back(c);
    return c;
}

bool nineAsciiDigits(const QString &text)
{
    // The pattern is anchored to the whole text and nothing is trimmed: "123456789" passes,
    // "123456789 " does not.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{9}")));
    return digits.match(text).hasMatch();
}

// One Uzbek phone number: "+998" and nine digits, or the nine digits alone, spaces, hyphens and
// brackets between them allowed. Two numbers run together (a registry's and a typed one) are none.
bool onePhoneNumber(const QString &text)
{
    static const QRegularExpression phone(
        QRegularExpression::anchoredPattern(QStringLiteral(R"((?:\+?998)?[0-9]{9})")));
    QString digits = text.trimmed();
    // Separators, the no-break space among them, go before the match: "+998 (90) 123-45-67"
    // becomes "+998901234567" and passes. Only this local copy is changed; callers store the phone
    // as it was typed.
    static const QRegularExpression separators(QStringLiteral(R"([ \x{00A0}\-()])"));
    digits.remove(separators);
    return phone.match(digits).hasMatch();
}

const QString &phoneMessage()
{
    static const QString text = QStringLiteral("Bitta telefon raqamini kiriting: +998 XX XXX XX XX.");
    return text;
}

} // namespace

// Gathers the errors of all fields and throws them together, so the user can correct the form in
// one go. Each later check skips a field that already has an error, which keeps the first message.
QCoro::Task<Counterparty> DemoExtrasApi::createCustomer(CustomerDraft draft)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    // Any type other than "company" is handled as a person, with three required fields instead of
    // nine.
    const bool company = draft.type == u"company";
    const QStringList required = company ? QStringList{QStringLiteral("company_name"),
                                                       QStringLiteral("inn"),
                                                       QStringLiteral("director_last_name"),
                                                       QStringLiteral("director_first_name"),
                                                       QStringLiteral("bank_name"),
                                                       QStringLiteral("bank_account"),
                                                       QStringLiteral("mfo"),
                                                       QStringLiteral("address"),
                                                       QStringLiteral("phone")}
                                         : QStringList{QStringLiteral("last_name"),
                                                       QStringLiteral("first_name"), QStringLiteral("phone")};
    // A missing key reads as an empty string, so it fails the required check just as a blank value
    // does.
    const auto field = [&draft](const QString &key) { return draft.fields.value(key).value_or(QString()); };
    FieldErrors errors;
    for (const QString &key : required)
        if (field(key).trimmed().isEmpty())
            errors.insert(key, {QStringLiteral("Majburiy")});
    // Overlong values are refused rather than stored into every later list and document.
    const QStringList nameKeys = company
                                     ? QStringList{QStringLiteral("company_name")}
                                     : QStringList{QStringLiteral("last_name"), QStringLiteral("first_name")};
    for (const QString &key : nameKeys)
        if (!errors.contains(key) && field(key).trimmed().size() > DemoFrame::kMaxName)
            errors.insert(key, {QStringLiteral("Koʻpi bilan 120 belgi")});
    // A tax number is nine ASCII digits; anything else would be stored and printed on documents.
    if (company && !errors.contains(QStringLiteral("inn")) && !nineAsciiDigits(field(QStringLiteral("inn"))))
        errors.insert(QStringLiteral("inn"), {QStringLiteral("INN 9 ta raqam")});
    if (!errors.contains(QStringLiteral("phone")) && !onePhoneNumber(field(QStringLiteral("phone"))))
        errors.insert(QStringLiteral("phone"), {phoneMessage()});
    // This covers each field sent, optional ones included, and measures the value untrimmed.
    for (const auto &[key, value] : draft.fields)
        if (!errors.contains(key) && value.size() > DemoFrame::kMaxText)
            errors.insert(key, {QStringLiteral("Koʻpi bilan 500 belgi")});
    if (!errors.isEmpty())
        throw counterpartyValidation(std::move(errors));
    // A person is stored last name first: "Karimov" and "Aziz" give "Karimov Aziz".
    const QString name = company ? field(QStringLiteral("company_name")).trimmed()
                                 : field(QStringLiteral("last_name")).trimmed() + u' ' +
                                       field(QStringLiteral("first_name")).trimmed();
    auto written = newCounterparty(d.ledger.customers, CounterpartyType::Customer, name,
                                   field(QStringLiteral("phone")), field(QStringLiteral("inn")));
    demo().named(written);
    co_return written;
}

QCoro::Task<Counterparty> DemoExtrasApi::createSupplier(SupplierDraft draft)
{
    const DemoVisit visit = co_await demo().wait();
    auto written = demoAddSupplier(demo(), draft);
    demo().named(written);
    co_return written;
}

// A write with an empty key is simply added. Otherwise the add is handed to idempotent() as a
// callable, with the key and the request, instead of being run here.
QCoro::Task<Counterparty> DemoExtrasApi::createSupplierKeyed(SupplierDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    if (idempotencyKey.isEmpty()) {
        const Counterparty created = demoAddSupplier(d, draft);
        co_return created;
    }
    // The captured draft is a coroutine parameter, so the reference holds until this coroutine
    // ends.
    const auto add = [&d, &draft] { return demoAddSupplier(d, draft); };
    const Json request = demoRequest(draft);
    const Counterparty created = d.idempotent<Counterparty>(idempotencyKey, request, add);
    co_return created;
}

// Stops at the first failing check, unlike createCustomer. The order is name, lengths, formats,
// then the duplicate search, and the append comes last.
Counterparty demoAddSupplier(DemoFrame &d, const SupplierDraft &draft)
{
    const QString name = draft.name.trimmed();
    if (name.size() < 2)
        throw counterpartyValidation(
            FieldErrors{{QStringLiteral("name"), {QStringLiteral("Firma nomi majburiy")}}});
    DemoFrame::checkNameLength(name);
    const QString inn = draft.inn.value_or(QString());
    const QString phone = draft.phone.value_or(QString());
    DemoFrame::checkTextLength(inn, QStringLiteral("inn"));
    DemoFrame::checkTextLength(phone, QStringLiteral("phone"));
    // The tax number and phone are optional, so empty ones pass. A phone of spaces counts as
    // empty, but a tax number of spaces is refused.
    if (!inn.isEmpty() && !nineAsciiDigits(inn))
        throw counterpartyValidation(FieldErrors{{QStringLiteral("inn"), {QStringLiteral("INN 9 ta raqam")}}});
    if (!phone.trimmed().isEmpty() && !onePhoneNumber(phone))
        throw counterpartyValidation(FieldErrors{{QStringLiteral("phone"), {phoneMessage()}}});
    // Suppliers without a tax number never clash with each other. Plain string comparison is
    // enough for the new number, which is exactly nine digits by now.
    if (!inn.isEmpty())
        for (const Counterparty &s : d.ledger.suppliers)
            if (s.inn == inn)
                throw demoError(QStringLiteral("SUPPLIER_INN_EXISTS"),
                               QStringLiteral("Bu STIR bilan taʼminotchi allaqachon bor"), 409);
    return newCounterparty(d.ledger.suppliers, CounterpartyType::Supplier, name, phone, inn);
}

// The first digit decides the answer: 301234567 gets the sample record, 201234567 is not found
// (404), and 30123 is malformed (409).
QCoro::Task<InnInfo> DemoExtrasApi::lookupInn(QString inn)
{
    const DemoVisit visit = co_await demo().wait();
    if (!nineAsciiDigits(inn))
        throw demoError(QStringLiteral("INN_INVALID"), QStringLiteral("INN 9 ta raqam"), 409);
    if (!inn.startsWith(u'3'))
        throw demoError(QStringLiteral("INN_NOT_FOUND"),
                       QStringLiteral("Bu INN reyestrda topilmadi — maʼlumotlarni qoʻlda kiriting"), 404);
    // The same record is returned whatever the number. Phone and email are left out of the
    // "locked" list.
    const Json record = {
        {"company_name", "\"Yangi Bosma Uy\" MChJ"},
        {"director_last_name", "Qodirov"},
        {"director_first_name", "Jamshid"},
        {"director_patronymic", "Anvarovich"},
        {"director_position", "Direktor"},
        {"address", "Toshkent sh., Chilonzor tumani, Bunyodkor koʻchasi, 12-uy"},
        {"oked", "18120"},
        {"phone", "+998712345678"},
        {"email", "info@yangibosma.uz"},
        {"locked", Json::array({"company_name", "director_last_name", "director_first_name",
                                "director_patronymic", "director_position", "address", "oked"})},
    };
    co_return InnInfo::fromJson(record);
}

QCoro::Task<OutflowConfirmation> DemoExtrasApi::outflowConfirmation(qint64 id)
{
    const DemoVisit visit = co_await demo().wait();
    // The demo never asks for a phone confirmation, so none is ever stored.
    Q_UNUSED(id);
    // The co_await above makes this a coroutine, so the error reaches the caller through the task
    // when it is awaited.
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Soʻrov topilmadi"), 404);
}

// Cancelling gives the same error as reading, whatever the id, since there is no request to
// cancel.
QCoro::Task<OutflowConfirmation> DemoExtrasApi::cancelOutflowConfirmation(qint64 id)
{
    const DemoVisit visit = co_await demo().wait();
    Q_UNUSED(id);
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Soʻrov topilmadi"), 404);
}

} // namespace orv
