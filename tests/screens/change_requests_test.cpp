/*
 * Tests the list of change requests: the status each tab asks for, what a row shows, and how
 * stored texts are put into the reader's language. The fixture records the query of each list
 * request and answers with `rows`, whatever status was asked for, so the tab test judges the
 * queries and not the rows. A test that needs other rows sets them before open(), which shows the
 * screen and waits for its first data. The text of a request's entity is also checked directly
 * through changeRequestEntity.
 */
#include "cashbook_fixture.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "screens/money/change_requests.h"
#include "widgets/async_view.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"

#include <QAbstractButton>

namespace change_requests_test {

using namespace orv;
using namespace orv::test;

class ChangeRequestsTest : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/accounting/entry-changes"), [this](const HttpRequest &r) {
            queries.push_back(queryOf(r));
            return ShellApi::data(rows);
        });
    }

    EntryChangesScreen *open()
    {
        auto *screen = new EntryChangesScreen(s.services);
        showRoot(screen);
        // Waits for data and not just for the end of loading, since the tests look up rows right
        // after this.
        EXPECT_TRUE(waitUntil([&] { return screen->view()->data().has_value(); }));
        settle();
        return screen;
    }

    // Two opposites: an expired payment request with an empty comment, and an approved stock
    // movement with a payload and an empty note. The payload has "b" before "a", so sorting its
    // keys would show as "a = x, b = 1" and fail the row test.
    Json rows = Json::parse(R"([
        {"id": 1, "status": "expired", "action": "delete", "entity_type": "payments", "entity_id": 5,
         "entity": {"number": "KO-5", "amount": "150000.00", "comment": ""}, "reason": "xato",
         "creator_name": "Ana", "created_at": "2025-03-14T04:30:00Z"},
        {"id": 2, "status": "approved", "action": "edit", "entity_type": "stock_movements", "entity_id": 77,
         "entity": {"material_code": "M-1", "material_name": "Mato", "quantity": 3, "material_unit": "m"},
         "payload": {"b": 1, "a": "x"}, "decided_at": "2025-03-14T05:00:00Z", "decided_by_name": "Direktor",
         "decided_note": ""}
    ])");
    std::vector<std::map<QString, QString>> queries;
};

TEST_F(ChangeRequestsTest, TabsSendTheirStatusAndAllSendsNone)
{
    EntryChangesScreen *screen = open();
    // Opening the screen makes exactly one request, for the pending tab.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0][QStringLiteral("status")], QStringLiteral("pending"));
    EXPECT_EQ(queries[0][QStringLiteral("per_page")], QStringLiteral("100"));
    auto *tabs = screen->findChild<SegmentTabsBase *>(QStringLiteral("ec-tabs"));
    ASSERT_TRUE(tabs);
    tabs->segment(2)->click();
    // The request is recorded before its answer is shown, so the count alone is not enough; the
    // next click waits until the view is idle again.
    ASSERT_TRUE(waitUntil([&] { return queries.size() == 2 && !screen->view()->isLoading(); }));
    EXPECT_EQ(queries[1][QStringLiteral("status")], QStringLiteral("rejected"));
    tabs->segment(3)->click();
    ASSERT_TRUE(waitUntil([&] { return queries.size() == 3 && !screen->view()->isLoading(); }));
    // count() and not operator[], which would add an empty status and hide whether one was sent.
    EXPECT_EQ(queries[2].count(QStringLiteral("status")), 0u);
}

TEST_F(ChangeRequestsTest, RowsShowStateEntityPayloadAndDecision)
{
    EntryChangesScreen *screen = open();
    auto *first = screen->findChild<QWidget *>(QStringLiteral("ec-row-1"));
    auto *second = screen->findChild<QWidget *>(QStringLiteral("ec-row-2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->findChild<StatusPill *>(QStringLiteral("ec-state"))->label(), orv::tr("ec.st.expired"));
    EXPECT_EQ(second->findChild<StatusPill *>(QStringLiteral("ec-state"))->label(), orv::tr("ec.st.approved"));
    // The payment's row shows the pointing hand and the stock movement's does not.
    EXPECT_EQ(first->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(second->cursor().shape(), Qt::PointingHandCursor);
    // The payload in its own key order.
    EXPECT_EQ(second->findChild<QLabel *>(QStringLiteral("ec-payload"))->text(), QStringLiteral("b = 1, a = x"));
    // An empty note adds no second line.
    EXPECT_FALSE(second->findChild<QLabel *>(QStringLiteral("ec-decision"))->text().contains(u'\n'));
    // The empty comment leaves no trailing separator. A stock movement is named by its id,
    // material and quantity instead, and a request without an entity falls back to "#" and the id.
    EXPECT_EQ(changeRequestEntity(rows[0]), QStringLiteral("KO-5 · 150000.00"));
    EXPECT_EQ(changeRequestEntity(rows[1]), orv::tr("ec.stock") + QStringLiteral(" #77: M-1 Mato · 3 m"));
    EXPECT_EQ(changeRequestEntity(Json::parse(R"({"entity_type": "payments", "entity_id": 8})")), QStringLiteral("#8"));
}

// What a server stores in no language (the demo's coded comment, reason and note) reads as words in
// the reader's language, wherever the row shows it; a live server's plain words stand as they came.
TEST_F(ChangeRequestsTest, StoredTextsReadAsWordsInTheReadersLanguage)
{
    // Must stand before the screen opens and before `words` is looked up, so that both use
    // Russian.
    LangGuard ru(AppLang::Ru);
    const std::string office = codedText("sys.seed.office").toStdString();
    rows = Json::array();
    Json coded = Json::parse(R"({"id": 3, "status": "approved", "action": "edit", "entity_type": "payments",
        "entity_id": 9, "entity": {"number": "KR-9", "amount": "5000.00"}, "creator_name": "Ana",
        "decided_at": "2025-03-14T05:00:00Z", "decided_by_name": "Direktor"})");
    // The same coded text goes into three fields, which is where the count of 3 below comes from.
    coded["entity"]["comment"] = office;
    coded["reason"] = office;
    coded["decided_note"] = office;
    rows.push_back(coded);
    // Starts as a copy of the coded row, so each of the three texts has to be replaced; one left
    // over would make the plain row's count 2.
    Json plain = coded;
    plain["id"] = 4;
    plain["entity"]["comment"] = "Ofis uchun suv";
    plain["reason"] = "Ofis uchun suv";
    plain["decided_note"] = "Ofis uchun suv";
    rows.push_back(plain);
    EntryChangesScreen *screen = open();
    const QString words = orv::tr("sys.seed.office");
    for (const char *key : {"ec-row-3", "ec-row-4"}) {
        auto *row = screen->findChild<QWidget *>(QString::fromLatin1(key));
        ASSERT_NE(row, nullptr) << key;
        QStringList shown;
        // Gathers the row's labels without regard to which one shows which text, so the check does
        // not depend on the layout.
        for (const QLabel *label : row->findChildren<QLabel *>())
            shown << label->text();
        const QString all = shown.join(u'\n');
        EXPECT_FALSE(all.contains(QStringLiteral("orv-text"))) << all.toStdString();
        // Exactly three: a text that is missing, untranslated or shown twice changes the count.
        // Comparing with std::string compares the characters, where two char pointers would
        // compare addresses.
        EXPECT_EQ(all.count(key == std::string("ec-row-3") ? words : QStringLiteral("Ofis uchun suv")), 3)
            << "the comment, the reason and the note: " << all.toStdString();
    }
}

} // namespace change_requests_test
