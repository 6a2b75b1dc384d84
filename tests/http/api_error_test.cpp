/*
 * Checks how an error body and its status become an ApiError, how that error classifies itself and
 * which text it shows, and how answers that wait for an approval or a phone confirmation are
 * recognised. Nothing is sent: the tests hand parsed JSON straight to the static functions.
 * Expected texts are mostly looked up in L10n and not written out, so the checks hold in whichever
 * language is current. The language is shared state, and the one test that changes it puts it
 * back.
 */
#include "api/api_error.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

namespace api_error_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Looks the text up in the current language, so a reworded translation does not break the tests.
QString t(const char *key, const TrParams &params = {})
{
    return L10n::t(key, params);
}

TEST(ApiErrorFromEnvelope, CodesAndStatusMapping)
{
    // fromStatus: the answer named no code of its own, so the code says only what the status line says.
    struct Case
    {
        const char *body; // null: no body
        int status;
        const char *code;
        const char *message;
        bool fromStatus;
    };
    // A code in the body wins over the status: OVERPAYMENT with 404 stays OVERPAYMENT. Without
    // one, 401, 403, 404 and 423 get names and the other statuses here become HTTP_ and the
    // number, as in HTTP_410. A body code of HTTP_401 counts as none and turns into
    // UNAUTHENTICATED. Numbers are taken as text, so 42 gives "42".
    const Case cases[] = {
        {nullptr, 423, "UNLOCK_REQUIRED", "", true},
        {nullptr, 410, "HTTP_410", "", true},
        {nullptr, 401, "UNAUTHENTICATED", "", true},
        {nullptr, 404, "NOT_FOUND", "", true},
        {R"("<html>bad gateway</html>")", 502, "HTTP_502", "", true},
        {R"({"error":{"code":"HTTP_401","message":"no"}})", 401, "UNAUTHENTICATED", "no", true},
        {R"({"error":{"code":"OVERPAYMENT","message":null}})", 404, "OVERPAYMENT", "", false},
        {R"({"error":{"code":"NOT_FOUND","message":"Buyruq topilmadi"}})", 404, "NOT_FOUND",
         "Buyruq topilmadi", false},
        {R"({"error":{"code":null,"message":"gone"}})", 404, "NOT_FOUND", "gone", true},
        {R"({"error":{"code":42,"message":7.5}})", 400, "42", "7.5", false},
        {R"({"error":"text","message":"top"})", 403, "FORBIDDEN", "top", true},
        {R"({"message":"only message"})", 500, "HTTP_500", "only message", true},
        {R"([1,2])", 404, "NOT_FOUND", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body ? c.body : "none");
        // A null Json stands for an answer without a body.
        const ApiError e = ApiError::fromEnvelope(c.body ? parse(c.body) : Json(), c.status);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.status, c.status);
        // NOT_FOUND appears with the flag both ways: set when it was derived from a 404, clear
        // when the body named it. The code alone cannot tell these apart.
        EXPECT_EQ(e.codeFromStatus, c.fromStatus);
    }
}

TEST(ApiErrorFromEnvelope, FieldsDetailsAndRequestId)
{
    const ApiError e = ApiError::fromEnvelope(
        parse(
            R"({"error":{"code":"VALIDATION_FAILED","fields":{"amount":"too big","date":["bad","worse"],"x":[]},
                  "details":{"k":1}},"meta":{"request_id":123}})"),
        422);
    ASSERT_TRUE(e.fields);
    // The field with an empty list is still counted, although fieldError finds no text for it.
    EXPECT_EQ(e.fields->size(), 3);
    EXPECT_EQ(e.fieldError("amount"), QStringLiteral("too big"));
    // Of several messages for one field, the first is given.
    EXPECT_EQ(e.fieldError("date"), QStringLiteral("bad"));
    EXPECT_EQ(e.fieldError("x"), std::nullopt);
    EXPECT_EQ(e.fieldError("absent"), std::nullopt);
    EXPECT_EQ(e.details.dump(), R"({"k":1})");
    // The request id came as a number and is kept as text.
    EXPECT_EQ(e.requestId, QStringLiteral("123"));

    // Lists where objects are expected are ignored and do not make parsing fail, so a malformed
    // error body still gives a usable error.
    const ApiError noFields =
        ApiError::fromEnvelope(parse(R"({"error":{"fields":[1],"details":[2]},"meta":[]})"), 400);
    EXPECT_FALSE(noFields.fields);
    EXPECT_TRUE(noFields.details.is_null());
    EXPECT_FALSE(noFields.requestId);
    EXPECT_EQ(noFields.fieldError("a"), std::nullopt);
}

TEST(ApiErrorPredicates, AccountBlocked)
{
    struct Case
    {
        const char *code;
        int status;
        bool blocked;
    };
    // The code decides, and for some codes the status as well: ACCOUNT_BLOCKED counts even with
    // status 0, while USER_BLOCKED counts with 403 and not with 400. PIN_BLOCKED and
    // ACCOUNT_LOCKED look alike but must not count.
    const Case cases[] = {
        {"ACCOUNT_BLOCKED", 400, true}, {"ACCOUNT_BLOCKED", 0, true},  {"PIN_BLOCKED", 423, false},
        {"ACCOUNT_LOCKED", 401, false}, {"USER_BLOCKED", 403, true},   {"USER_BLOCKED", 400, false},
        {"EMPLOYEE_FIRED", 401, true},  {"EMPLOYEE_FIRED", 423, true}, {"UNLOCK_REQUIRED", 423, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ApiError(c.code, "", c.status).isAccountBlocked(), c.blocked) << c.code << ' ' << c.status;

    // Either sign is enough: status 426 with an unrelated code, or the code with another status.
    EXPECT_TRUE(ApiError("X", "", 426).isUpdateRequired());
    EXPECT_TRUE(ApiError("CLIENT_UPDATE_REQUIRED", "", 400).isUpdateRequired());
    EXPECT_TRUE(ApiError("TIMEOUT", "").isNetwork());
    EXPECT_TRUE(ApiError("NETWORK", "").isNetwork());
    // The whole code is compared, not its beginning.
    EXPECT_FALSE(ApiError("NETWORK_X", "").isNetwork());
    EXPECT_TRUE(ApiError("UNLOCK_REQUIRED", "").isLocked());
    EXPECT_TRUE(ApiError("REAUTH_REQUIRED", "").needsReauth());
    EXPECT_TRUE(ApiError("COMING_SOON", "").isComingSoon());
    EXPECT_TRUE(ApiError("PERIOD_LOCKED", "").isPeriodLocked());
}

TEST(ApiErrorUserMessage, RulesInOrder)
{
    // For a network failure the client's own text is shown, even when the error carries a message.
    const ApiError network("NETWORK", "server words");
    EXPECT_EQ(network.userMessage(), t("c.err.NETWORK"));
    EXPECT_EQ(ApiError("TIMEOUT", "").userMessage(), t("c.err.TIMEOUT"));

    // A 5xx gets a general server text in place of its body. If the answer has a request id, the
    // text quotes it, and the server's "trace" stays hidden.
    EXPECT_EQ(ApiError::fromEnvelope(parse(R"("<html>")"), 502).userMessage(), t("c.api.server"));
    const ApiError withRid =
        ApiError::fromEnvelope(parse(R"({"error":{"message":"trace"},"meta":{"request_id":"r-9"}})"), 500);
    EXPECT_EQ(withRid.userMessage(), t("c.api.serverRid", {{"id", QStringLiteral("r-9")}}));
    EXPECT_NE(withRid.userMessage(), "trace");

    // With no message from the server, the lock date is put into the text, day first:
    // 2025-03-31T00:00:00Z becomes 31.03.2025.
    const ApiError locked = ApiError::fromEnvelope(
        parse(
            R"({"error":{"code":"PERIOD_LOCKED","message":"","details":{"locked_until":"2025-03-31T00:00:00Z"}}})"),
        409);
    EXPECT_EQ(locked.userMessage(), t("c.api.periodLockedUntil", {{"date", QStringLiteral("31.03.2025")}}));
    // Without a date the text falls back to the one kept for the code.
    const ApiError lockedNoDate = ApiError::fromEnvelope(parse(R"({"error":{"code":"PERIOD_LOCKED"}})"), 409);
    EXPECT_EQ(lockedNoDate.userMessage(), t("c.err.PERIOD_LOCKED"));
    // 31.03.2025 is not in ISO form, so it is not used as a date and the server's message is
    // shown.
    const ApiError lockedOddDate = ApiError::fromEnvelope(
        parse(R"({"error":{"code":"PERIOD_LOCKED","message":"m","details":{"locked_until":"31.03.2025"}}})"),
        409);
    EXPECT_EQ(lockedOddDate.userMessage(), "m");

    EXPECT_EQ(ApiError("OVERPAYMENT", "Server text", 400).userMessage(), "Server text")
        << "the server's words win";
    EXPECT_EQ(ApiError("OVERPAYMENT", "", 400).userMessage(), t("c.err.OVERPAYMENT"));
    // HTTP_410 has no text of its own, so the generic one is used and names the code.
    const ApiError unknown = ApiError::fromEnvelope(Json(), 410);
    EXPECT_EQ(unknown.userMessage(), t("c.api.generic", {{"code", QStringLiteral("HTTP_410")}}));
    EXPECT_EQ(unknown.toString(), unknown.userMessage());

    // The texts follow the language.
    const AppLang before = L10n::lang();
    L10n::setLang(AppLang::En);
    EXPECT_EQ(ApiError("OVERPAYMENT", "").userMessage(), L10n::textIn(AppLang::En, "c.err.OVERPAYMENT"));
    // Put back so that the change does not outlast this test.
    L10n::setLang(before);
}

// An error body's texts are shown to the user: however long the server makes them, they are cut.
TEST(ApiErrorUserMessage, TextsFromTheBodyAreCut)
{
    // 602 UTF-16 units, as the emoji takes two; the checks below need this to be over the limit.
    const QString longText = QString(600, QChar(u'a')) + QStringLiteral("😀");
    Json body = Json::object();
    body["error"] = Json::object();
    body["error"]["code"] = std::string(300, 'C');
    body["error"]["message"] = longText.toStdString();
    body["error"]["fields"] = Json::object();
    body["error"]["fields"]["amount"] = Json::array({longText.toStdString()});
    const ApiError e = ApiError::fromEnvelope(body, 422);
    // The limit includes the ellipsis that marks the cut.
    EXPECT_EQ(e.message.size(), ApiError::kMaxMessageChars);
    EXPECT_TRUE(e.message.endsWith(QChar(0x2026)));
    EXPECT_EQ(e.userMessage(), e.message);
    EXPECT_EQ(e.fieldError("amount")->size(), ApiError::kMaxMessageChars);
    // The code has a limit of its own: 300 characters come down to 100.
    EXPECT_EQ(e.code.size(), 100);

    // A cut never splits a character written in two UTF-16 units.
    const QString emoji = QString(ApiError::kMaxMessageChars - 2, QChar(u'b')) + QStringLiteral("😀😀");
    // The text is two units over the limit. A plain cut would keep every b and the first half of
    // an emoji before the ellipsis; dropping that half leaves the message one unit short of the
    // limit.
    Json pair = Json::object();
    pair["message"] = emoji.toStdString();
    const QString cut = ApiError::fromEnvelope(pair, 400).message;
    // The last unit is the ellipsis, so this looks at the one just before it.
    EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate()) << "no lone half before the ellipsis";
    EXPECT_EQ(ApiError::fromEnvelope(pair, 400).message.size(), ApiError::kMaxMessageChars - 1);
}

TEST(ApiErrorKnown, LookupByCode)
{
    EXPECT_EQ(ApiError::known("NETWORK"), t("c.err.NETWORK"));
    // Unlike userMessage, the lookup has no generic fallback: an unlisted code gives nothing.
    EXPECT_EQ(ApiError::known("NO_SUCH_CODE"), std::nullopt);
    // The exact size is checked below, so adding or removing a code means changing the number
    // there too.
    const OrderedMap<QString> all = ApiError::knownMessages();
    // The server's codes and the client's own; two of them are the client's limits on answers.
    EXPECT_EQ(all.size(), 178);
    EXPECT_TRUE(all.contains("HAS_SUPPLIER_REFUNDS")) << "a supplier payment some refund returns";
    EXPECT_TRUE(all.contains("ADVANCE_DEDUCTED")) << "an advance a salary withheld";
    EXPECT_TRUE(all.contains("ANSWER_TOO_LARGE"));
    EXPECT_TRUE(all.contains("FILE_WRITE_FAILED"));
    EXPECT_EQ(all.value("INSUFFICIENT_FUNDS"), t("c.err.INSUFFICIENT_FUNDS"));
    EXPECT_TRUE(all.contains("WEB_ENTRY_DISABLED"));
    EXPECT_TRUE(all.contains("NOT_IN_DEMO")) << "the demo server's code for what it does not offer yet";
    EXPECT_TRUE(all.contains("FILE_UNREADABLE")) << "the client's own code for an unreadable file";
}

TEST(PendingAnswers, ApprovalIds)
{
    struct Case
    {
        const char *body;
        qint64 id;
        const char *kind;
    };
    // A direct approval_id wins over the nested id: 20 against "17" gives 20. An id may be text, a
    // fraction is cut (20.9 gives 20), and an unreadable or absent id gives 0, still with a
    // pending result.
    const Case cases[] = {
        {R"({"data":{"status":"pending_approval","approval":{"id":"17","kind":"refund"}}})", 17, "refund"},
        {R"({"data":{"status":"pending_approval","approval_id":20,"approval":{"id":"17"}}})", 20, ""},
        {R"({"data":{"status":"pending_approval","approval_id":20.9}})", 20, ""},
        {R"({"data":{"status":"pending_approval","approval_id":"x1"}})", 0, ""},
        {R"({"data":{"status":"pending_approval"}})", 0, ""},
        {R"({"data":{"status":"pending_approval","approval":[1]}})", 0, ""},
    };
    for (const Case &c : cases) {
        const auto p = PendingApproval::tryParse(parse(c.body));
        ASSERT_TRUE(p) << c.body;
        EXPECT_EQ(p->id, c.id) << c.body;
        EXPECT_EQ(p->kind, c.kind) << c.body;
        // Holds even when the body has no approval or has a list there, so it can be read as an
        // object without a check.
        EXPECT_TRUE(p->approval.is_object());
        EXPECT_EQ(p->code, "PENDING_APPROVAL");
        EXPECT_EQ(p->message, t("c.err.PENDING_APPROVAL"));
        // The body carries no HTTP status; the type sets 202 itself.
        EXPECT_EQ(p->status, 202);
        // The status word selects one kind, so the two parsers must not both accept the same body.
        EXPECT_FALSE(PendingPhoneConfirm::tryParse(parse(c.body))) << c.body;
    }

    // The word must be the status inside a data object. Another status, data given as text, a
    // status at the top level, a list and null are all turned down by both parsers.
    const char *none[] = {R"({"data":{"status":"queued"}})", R"({"data":"pending_approval"})",
                          R"({"status":"pending_approval"})", R"([1])", "null"};
    for (const char *body : none) {
        EXPECT_FALSE(PendingApproval::tryParse(parse(body))) << body;
        EXPECT_FALSE(PendingPhoneConfirm::tryParse(parse(body))) << body;
    }
}

TEST(PendingAnswers, PhoneConfirmation)
{
    // The id may be nested under confirmation, as here, or stand directly in data as text, as in
    // the second answer below.
    auto p = PendingPhoneConfirm::tryParse(parse(
        R"({"data":{"status":"pending_phone_confirm","confirmation":{"id":8}},"meta":{"request_id":"q"}})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->confirmationId, 8);
    EXPECT_EQ(p->requestId, QStringLiteral("q"));
    EXPECT_EQ(p->message, t("acc.pc.sent"));
    EXPECT_EQ(p->code, "PENDING_PHONE_CONFIRM");

    p = PendingPhoneConfirm::tryParse(
        parse(R"({"data":{"status":"pending_phone_confirm","confirmation_id":"12"}})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->confirmationId, 12);
    // That answer has no meta, so there is no request id.
    EXPECT_FALSE(p->requestId);
}

TEST(PendingAnswers, CaughtAsApiError)
{
    try {
        throw PendingApproval(Json::object(), 3, QStringLiteral("k"));
    } catch (const ApiError &e) {
        // Catching by reference keeps the thrown type, so the cast below finds it. It also means a
        // handler for ApiError placed before one for PendingApproval would take the pending answer
        // first.
        EXPECT_EQ(e.code, "PENDING_APPROVAL");
        EXPECT_NE(dynamic_cast<const PendingApproval *>(&e), nullptr);
    }
}

} // namespace

} // namespace api_error_test
