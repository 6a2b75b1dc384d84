#include "api/http/http_material_config_api.h"
#include "api/models/material_config.h"
#include "fake_transport.h"
#include "frame_harness.h"

#include <gtest/gtest.h>

namespace material_config_ops_test {

using namespace orv;
using namespace orv::test;

using MaterialOps = OwningPartClient<HttpMaterialConfigApi>;

class MaterialConfigOpsTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    MaterialOps api{fake};

    void SetUp() override
    {
        api.frame.setToken(QStringLiteral("tok"));
        api.frame.setUnlockTicket(QStringLiteral("ticket"));
    }
};

// The read goes through the request frame: its headers, and the answer's data decoded by the rules
// of the configuration (null means none; a fraction is cut; the markup keeps the server's text form).
TEST_F(MaterialConfigOpsTest, ReadDecodesTheDataOnTheRequestFrame)
{
    struct Case
    {
        const char *answer;
        std::optional<qint64> assignee;
        const char *markup;
        std::size_t candidates;
    };
    const Case cases[] = {
        {R"({"data":{"qv_assignee_id":7.9,"markup_percent":12.5,"candidates":[{"id":7,"name":"Ali"},{"id":"x"},{"id":8,"name":5}]}})", 7, "12.5", 2},
        {R"({"data":{"qv_assignee_id":null,"candidates":null}})", std::nullopt, "", 0},
        {R"({"data":null})", std::nullopt, "", 0},
        {R"({"ok":true})", std::nullopt, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        fake->push(FakeReply::json(200, Json::parse(c.answer)));
        const MaterialRequestConfig config = awaitTask(api.materialRequestConfig());
        EXPECT_EQ(config.assigneeId, c.assignee);
        EXPECT_EQ(config.markupText.toStdString(), c.markup);
        EXPECT_EQ(config.candidates.size(), c.candidates);
    }
    const HttpRequest &r = fake->request(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url.path().toStdString(), "/v1/material-requests/config");
    EXPECT_EQ(FakeTransport::header(r, "Authorization").toStdString(), "Bearer tok");
    EXPECT_EQ(FakeTransport::header(r, "X-Unlock-Ticket").toStdString(), "ticket");
}

// A data member of another kind is not an answer the form can trust.
TEST_F(MaterialConfigOpsTest, DataThatIsNotAnObjectIsAFailure)
{
    for (const char *answer : {R"({"data":[1,2]})", R"({"data":"x"})"}) {
        SCOPED_TRACE(answer);
        fake->push(FakeReply::json(200, Json::parse(answer)));
        EXPECT_TRUE(errorOf(api.materialRequestConfig()));
    }
}

// Only a 2xx answer is a saved configuration: a refusal (4xx) reaches the caller as an error, as a
// server failure does.
TEST_F(MaterialConfigOpsTest, OnlyATwoHundredAnswerSaves)
{
    MaterialConfigChange change;
    change.assigneeId = 7;
    change.markupPercent = 12.5;
    fake->push(FakeReply::json(200, Json::parse(R"({"data":{}})")));
    EXPECT_FALSE(errorOf(finished(api.saveMaterialRequestConfig(change))));
    const HttpRequest &r = fake->request(0);
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(FakeTransport::jsonBody(r).dump(), R"({"qv_assignee_id":7,"markup_percent":12.5})");

    for (int status : {400, 403, 404, 422}) {
        SCOPED_TRACE(status);
        fake->push(FakeReply::json(status, errorBody("VALIDATION_FAILED")));
        const std::optional<ApiError> error = errorOf(finished(api.saveMaterialRequestConfig(change)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, status);
    }
    change.assigneeId.reset();
    fake->push(FakeReply::json(200, Json::object()));
    awaitTask(finished(api.saveMaterialRequestConfig(change)));
    EXPECT_EQ(FakeTransport::jsonBody(fake->sent().back().request).dump(), R"({"qv_assignee_id":null,"markup_percent":12.5})");
}

// A typed markup: the decimal comma reads as a point; anything that is not a plain number from 0 to
// 1000 is refused rather than replaced by a default.
TEST(MaterialMarkup, OnlyPlainNumbersAreRead)
{
    struct Case
    {
        const char *text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12,5", 12.5}, {" 10 ", 10.0}, {"0", 0.0}, {"1000", 1000.0}, {"", std::nullopt},
        {"abc", std::nullopt}, {"12,5,1", std::nullopt}, {"-3", std::nullopt}, {"1e3", std::nullopt},
        {"inf", std::nullopt}, {"1001", std::nullopt}, {"١٢", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseMarkupPercent(QString::fromUtf8(c.text)), c.value);
    }
}

} // namespace material_config_ops_test
