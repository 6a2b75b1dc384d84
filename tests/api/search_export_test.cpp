/*
 * Checks how search answers and export jobs are decoded from JSON, and what is derived from them
 * afterwards. A search answer is decoded group by group, then flattened into one list of hits,
 * each of which can name the section of the program it belongs to. An export job is decoded with
 * its file name untouched, and a name fit for saving is worked out only when asked for. Wrong
 * shapes are mostly tolerated and replaced by defaults, but an amount that can't be read throws.
 */
#include "api/json_rules.h"
#include "api/models/search_export.h"

#include <gtest/gtest.h>

namespace search_export_test {

using namespace orv;

namespace {

Json parseJson(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(SearchResult, FlattensGroupsInOrder)
{
    // Four entries give three groups: the text "junk" is dropped, while the employee group stays
    // but adds no hits because its items are not a list. The last hit shows the loose typing: id
    // "3" becomes 3, title 5 becomes "5", and the null link id falls back to the hit's own.
    const SearchResult r = SearchResult::fromJson(parseJson(R"({
        "q": "bar", "groups": [
          {"type": "customer", "label": "Mijozlar", "items": [
             {"id": 9, "title": "Baraka", "subtitle": "+998", "link": {"screen": "customer_debt", "id": 7}},
             {"id": 10, "title": "Barno", "amount": "1500.50", "direction": "out"}]},
          "junk",
          {"items": [{"id": "3", "title": 5, "link": {"id": null, "screen": "debt_order", "customer_id": "44"}}]},
          {"type": "employee", "items": {"id": 1}}]})"));
    ASSERT_EQ(r.groups.size(), 3u);
    const std::vector<SearchHit> hits = r.hits();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].type, u"customer");
    EXPECT_EQ(hits[0].id, 7);
    EXPECT_EQ(hits[0].title, u"Baraka");
    EXPECT_EQ(hits[0].subtitle, u"+998");
    EXPECT_EQ(hits[0].screen, u"customer_debt");
    EXPECT_FALSE(hits[0].amount);
    EXPECT_FALSE(hits[0].direction);
    EXPECT_EQ(hits[1].id, 10);
    // Amounts compare in minor units, 100 to one whole unit, so "1500.50" is 150050.
    EXPECT_EQ(hits[1].amount, Money::fromMinor(150050));
    EXPECT_EQ(hits[1].direction, Direction::Outflow);
    EXPECT_EQ(hits[1].screen, u"");
    EXPECT_EQ(hits[2].type, u"");
    EXPECT_EQ(hits[2].id, 3);
    EXPECT_EQ(hits[2].title, u"5");
    EXPECT_EQ(hits[2].customerId, 44);

    // Groups that are absent, or an object instead of a list, give an empty result rather than an
    // error.
    EXPECT_TRUE(SearchResult::fromJson(parseJson(R"({"q": "x"})")).hits().empty());
    EXPECT_TRUE(SearchResult::fromJson(parseJson(R"({"groups": {"type": "x"}})")).hits().empty());
}

TEST(SearchResult, OneUnreadableAmountFailsTheResult)
{
    // The readable "1" in the first group does not save the result: "much" in the second group
    // throws, so the caller gets no partial list of hits.
    EXPECT_THROW(SearchResult::fromJson(parseJson(
                     R"({"groups": [{"items": [{"amount": "1"}]}, {"items": [{"amount": "much"}]}]})")),
                 BadAmountException);
    EXPECT_THROW(SearchHit::fromJson({}, parseJson(R"({"amount": false})")), BadAmountException);
}

TEST(SearchHit, DirectionIsOutflowOnlyForOut)
{
    // The match is exact and case-sensitive, so "OUT" and even the number 1 count as inflow. Only
    // a null or absent direction leaves the field empty, which keeps "not stated" apart from "in".
    const struct
    {
        const char *json;
        std::optional<Direction> direction;
    } cases[] = {
        {R"({"direction": "in"})", Direction::Inflow},
        {R"({"direction": "inflow"})", Direction::Inflow},
        {R"({"direction": 1})", Direction::Inflow},
        {R"({"direction": "OUT"})", Direction::Inflow},
        {R"({"direction": "out"})", Direction::Outflow},
        {R"({"direction": null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SearchHit::fromJson({}, parseJson(c.json)).direction, c.direction) << c.json;
}

TEST(SearchHit, IdPrefersTheLink)
{
    EXPECT_EQ(SearchHit::fromJson({}, parseJson(R"({"id": 9, "link": {"id": 7}})")).id, 7);
    EXPECT_EQ(SearchHit::fromJson({}, parseJson(R"({"id": 9})")).id, 9);
    EXPECT_EQ(SearchHit::fromJson({}, parseJson(R"({"id": 9, "link": "x"})")).id, 9);
    // The fallback depends on the link id being present, not on its being readable: "x" is
    // present, so it decodes to 0 and the hit's own 9 is not used.
    EXPECT_EQ(SearchHit::fromJson({}, parseJson(R"({"id": 9, "link": {"id": "x"}})")).id, 0);
}

TEST(SearchHit, SectionByScreenThenType)
{
    // A known screen decides alone, so debt_order goes to customers even for a supplier. An
    // unknown or empty screen leaves the choice to the type, and money is the default. The last
    // row reaches money through that default, since neither capitalised word matches.
    const struct
    {
        const char *screen;
        const char *type;
        const char *section;
    } cases[] = {
        {"money", "customer", "money"},
        {"customer_debt", "", "customers"},
        {"debt_order", "supplier", "customers"},
        {"supplier_debt", "", "suppliers"},
        {"payroll_history", "", "payroll"},
        {"", "customer", "customers"},
        {"", "order", "customers"},
        {"", "supplier", "suppliers"},
        {"", "employee", "payroll"},
        {"unknown", "employee", "payroll"},
        {"", "", "money"},
        {"Money", "Customer", "money"},
    };
    for (const auto &c : cases) {
        SearchHit h;
        h.screen = QString::fromUtf8(c.screen);
        h.type = QString::fromUtf8(c.type);
        EXPECT_EQ(h.section(), QString::fromUtf8(c.section)) << c.screen << "/" << c.type;
    }
}

TEST(ExportJob, DecodesAndParsesStatus)
{
    // Numbers and texts are converted to the field's type, so id 77 becomes "77" and rows "120"
    // becomes 120.
    const ExportJob j = ExportJob::fromJson(parseJson(
        R"({"id": 77, "status": "failed", "rows": "120", "file_name": "kassa.xlsx", "error": "timeout",
            "report": "cash", "format": "xlsx", "size": 10, "sha256": "ab"})"));
    EXPECT_EQ(j.id, u"77");
    EXPECT_EQ(j.status, ExportStatus::Failed);
    EXPECT_EQ(j.rows, 120);
    EXPECT_EQ(j.fileName, u"kassa.xlsx");
    EXPECT_EQ(j.error, u"timeout");

    // A word that is not recognised, including "DONE" in capitals, decodes as Queued, so an
    // unknown state is not taken for a finished export.
    const struct
    {
        const char *json;
        ExportStatus status;
    } cases[] = {
        {R"({"status": "done"})", ExportStatus::Done},
        {R"({"status": "running"})", ExportStatus::Running},
        {R"({"status": "DONE"})", ExportStatus::Queued},
        {R"({"status": "finished"})", ExportStatus::Queued},
        {R"({"status": "queued"})", ExportStatus::Queued},
        {R"({})", ExportStatus::Queued},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportJob::fromJson(parseJson(c.json)).status, c.status) << c.json;
}

TEST(ExportJob, SaveNameNeverTrustsTheServer)
{
    // The base comes from the server's name, then the report id, then the word "file". The report
    // id is cleaned as well: "/" leaves nothing, and "../secret" then gives secret.csv. One
    // literal is split after \x01 because the following e is a hex digit and would be read as part
    // of the escape.
    const struct
    {
        const char *fileName;
        const char *reportId;
        const char *ext;
        const char *want;
    } cases[] = {
        {"kassa-2024-03.xlsx", "cash", "xlsx", "kassa-2024-03.xlsx"},
        {"", "cash_book", "pdf", "cash_book.pdf"},
        {"../../../home/user/.bashrc", "cash", "csv", "bashrc.csv"},
        {"..\\..\\Windows\\System32\\drivers\\etc\\hosts", "cash", "csv", "hosts.csv"},
        {"/etc/passwd", "cash", "pdf", "passwd.pdf"},
        {"C:evil.exe", "cash", "pdf", "evil.exe.pdf"},
        {"report.exe", "cash", "xlsx", "report.exe.xlsx"},
        {"CON.xlsx", "cash", "xlsx", "_CON.xlsx"},
        {"..", "cash", "csv", "cash.csv"},
        {"/", "../secret", "csv", "secret.csv"},
        {"a\u202Egpj.exe", "cash", "pdf", "a_gpj.exe.pdf"},
        {"r\x01"
         "e\x7Fport?.pdf",
         "cash", "pdf", "r_e_port_.pdf"},
        {"", "", "pdf", "file.pdf"},
    };
    for (const auto &c : cases) {
        ExportJob j;
        j.fileName = QString::fromUtf8(c.fileName);
        const QString name = j.saveName(QString::fromUtf8(c.reportId), QString::fromUtf8(c.ext));
        EXPECT_EQ(name, QString::fromUtf8(c.want)) << c.fileName;
        // A slash or backslash could lead into another folder, and on Windows a colon can name a
        // drive or an alternate stream.
        EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\') || name.contains(u':')) << c.fileName;
        // The record keeps the server's text as it came.
        EXPECT_EQ(j.fileName, QString::fromUtf8(c.fileName));
    }
}

} // namespace search_export_test
