// The demo's statement reader: days, amounts, quoted cells, metadata, the proposed mapping and the
// verdict on every row, over small files read straight into an import.
#include "api/demo/demo_statements.h"
#include "demo_fixture.h"

namespace statement_parse_test {

using namespace orv;
using namespace orv::test;

// Each test builds an import in memory, runs it through demoParseImport and inspects the copy it
// gets back. The frame() behind a parse belongs to the fixture, so bank lines a test puts there
// beforehand take part in the duplicate check.
class StatementParse : public DemoTest
{
protected:
    // Reads the UTF-8 text as a file of bank account 3 with the given mapping (none: the proposal).
    DemoImport read(const QString &text, std::map<QString, QString> columns = {}, Json options = Json::object())
    {
        // The text is encoded as valid UTF-8 here, so cases about broken encodings have to go
        // through readBytes.
        return readBytes(text.toUtf8(), std::move(columns), std::move(options));
    }
    DemoImport readBytes(const QByteArray &bytes, std::map<QString, QString> columns = {},
                         Json options = Json::object())
    {
        DemoImport imp;
        imp.id = 77;
        // The account number ends up in the duplicate keys, as in "v1:3|…" and "ext:3:R-1".
        // Changing it here breaks the keys the tests spell out.
        imp.accountId = 3;
        imp.bytes = bytes;
        imp.columns = std::move(columns);
        imp.options = std::move(options);
        demoParseImport(frame(), imp);
        return imp;
    }
    // A valid row has no reason code, so its status stands in. That lets one column of expected
    // strings cover accepted and refused rows alike.
    static QString codeOf(const DemoImportRow &row) { return row.reasonCode.value_or(row.status); }
};

TEST(StatementDay, ReadsBothFormsAndNothingElse)
{
    // The dotted form takes one or two digits for day and month but needs a four-digit year; the
    // ISO form needs its zeros, so "2026-1-05" fails. Surrounding blanks, the no-break space
    // included, are dropped. Days the calendar lacks are refused rather than rolled over into
    // March, and so are digits outside ASCII, which Unicode also counts as decimal digits.
    const struct
    {
        const char *text;
        std::optional<QDate> day;
    } cases[] = {
        {"5.1.2026", QDate(2026, 1, 5)},
        {"2026-01-05", QDate(2026, 1, 5)},
        {" 05.01.2026\u00A0", QDate(2026, 1, 5)},
        {"29.02.2024", QDate(2024, 2, 29)},
        {"2026-1-05", std::nullopt},
        {"31.02.2026", std::nullopt},
        {"31.02.2024", std::nullopt},
        {"00.01.2026", std::nullopt},
        {"5.13.2026", std::nullopt},
        {"5.1.26", std::nullopt},
        {"005.1.2026", std::nullopt},
        {"2026-01-05T10:00", std::nullopt},
        {"05/01/2026", std::nullopt},
        {"\u0660\u0665.01.2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(demoStatementDay(QString::fromUtf8(c.text)), c.day) << c.text;
}

TEST(StatementAmount, ReadsBankAmountsAndRefusesGuesses)
{
    // Expected values are in tiyin, a hundred to the soʻm: "100 UZS" gives 10000. A comma followed
    // by two digits is the decimal mark, while commas group thousands only beside a decimal point.
    // "1,500" could mean 1500 or 1.5, so it is refused, and "1,500,000" with it. Quotes are
    // refused too, because the line splitter has to remove them first.
    const struct
    {
        const char *text;
        std::optional<qint64> tiyin;
    } cases[] = {
        {"-150 000,50", -15000050},
        {"1,500,000.00", 150000000},
        {"1 500 000", 150000000},
        {"1\u00A0500\u00A0000,00 soʻm", 150000000},
        {"100 UZS", 10000},
        {"1,500,000", std::nullopt},
        {"1.500.000,00", std::nullopt},
        {"12abc", std::nullopt},
        {"100.505", std::nullopt},
        {"1,500", std::nullopt},
        {"\"1500\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<Money> m = demoStatementAmount(QString::fromUtf8(c.text));
        // Comparing optionals keeps a refused text apart from an amount of zero.
        EXPECT_EQ(m, c.tiyin ? std::optional<Money>(Money::fromMinor(*c.tiyin)) : std::nullopt) << c.text;
    }
}

TEST(StatementCsv, SplitsWithQuotes)
{
    // A quote opens a quoted cell only at the cell's start, blanks aside, so the quotes inside OOO
    // "Nur" MChJ are plain text. Within a quoted cell a doubled quote stands for one. An unclosed
    // quote swallows the separators after it, and text after a closing quote is joined on; both
    // still return parts but clear wellFormed.
    const struct
    {
        const char *line;
        char separator;
        QStringList parts;
        bool wellFormed;
    } cases[] = {
        {"a;\"b;c\";d", ';', {"a", "b;c", "d"}, true},
        {"\"he said \"\"hi\"\"\",x", ',', {"he said \"hi\"", "x"}, true},
        {" \"q\" ;b", ';', {"q", "b"}, true},
        {"a;;", ';', {"a", "", ""}, true},
        {"OOO \"Nur\" MChJ;5", ';', {"OOO \"Nur\" MChJ", "5"}, true},
        {"\"open;5", ';', {"open;5"}, false},
        {"\"x\"y;5", ';', {"xy", "5"}, false},
    };
    for (const auto &c : cases) {
        const DemoCsvLine split = demoSplitCsvLine(QString::fromUtf8(c.line), QChar::fromLatin1(c.separator));
        EXPECT_EQ(split.parts, c.parts) << c.line;
        EXPECT_EQ(split.wellFormed, c.wellFormed) << c.line;
        // Without a limit the whole line is split, so there is no remainder to report.
        EXPECT_FALSE(split.rest.has_value()) << c.line;
    }

    // The limit of 2 stops the split after "a" and "b;c". The separator that ends the second part
    // is consumed, so the remainder begins with the one that closes the empty third cell: ";d;e".
    const DemoCsvLine capped = demoSplitCsvLine(u"a;\"b;c\";;d;e", u';', 2);
    EXPECT_EQ(capped.parts, (QStringList{"a", "b;c"}));
    EXPECT_EQ(capped.rest, QStringView(u";d;e"));
}

TEST(StatementMask, KeepsTheLastFour)
{
    // Four characters have nothing to hide and come back unchanged, without the bullets.
    EXPECT_EQ(demoMaskAccount(QStringLiteral("4417")), QStringLiteral("4417"));
    EXPECT_EQ(demoMaskAccount(QStringLiteral("20208000900115804417")), QStringLiteral("•••• 4417"));
}

TEST_F(StatementParse, MetadataBlockEndsAtTheHeader)
{
    // The byte order mark has to go before the first # can be recognised. The lines end in CRLF,
    // LF and a lone CR, and each must count as one break. Blank lines do not end the block.
    const DemoImport imp = readBytes(QByteArray(
        "\xEF\xBB\xBF# Opening = 1 000 000,00\r\n"
        "#note without equals\n"
        "\n"
        "#ref = a=b\n"
        "#opening = 2 000,00\r"
        "   \n"
        " #Sana;Summa;Maqsad\n"
        "#17.03.2026;100;x\n"));
    // Keys are trimmed and lowercased, so the later "opening" replaces "Opening". The split is at
    // the first equals sign, which leaves "a=b" whole as a value, and the note without one is
    // dropped.
    EXPECT_EQ(imp.meta, (std::map<QString, QString>{{"opening", "2 000,00"}, {"ref", "a=b"}}));
    EXPECT_EQ(imp.headers, (QStringList{"#Sana", "Summa", "Maqsad"}));
    ASSERT_EQ(imp.rows.size(), 1u);
    // Rows are numbered from the first line after the header, not from the top of the file.
    EXPECT_EQ(imp.rows[0].rowNo, 1);
    // Once the header is read, a leading # is ordinary cell text. Treating it as metadata would
    // silently lose a row.
    EXPECT_EQ(imp.cell(imp.rows[0], "#Sana"), QStringLiteral("#17.03.2026"));
    EXPECT_EQ(imp.status, QStringLiteral("parsed"));
}

TEST_F(StatementParse, OnlyMetadataNeedsMapping)
{
    // With no header line there are no columns to propose from, so the import waits for a mapping
    // instead of failing.
    const DemoImport imp = read(QStringLiteral("# a = 1\n\n#b=2\n"));
    EXPECT_TRUE(imp.headers.isEmpty());
    EXPECT_TRUE(imp.rows.empty());
    EXPECT_EQ(imp.status, QStringLiteral("needs_mapping"));
}

TEST_F(StatementParse, ProposesMappingsInLatinAndCyrillic)
{
    // A proposal maps a field to the header exactly as the file spells it, although the matching
    // ignores case. The separator is not given either: it is worked out from the file, a semicolon
    // in some cases and a comma in another.
    const struct
    {
        const char *header;
        std::map<QString, QString> proposal;
    } cases[] = {
        {"Sana;Kirim;Chiqim;Maqsad",
         {{"date", "Sana"}, {"credit", "Kirim"}, {"debit", "Chiqim"}, {"purpose", "Maqsad"}}},
        {"ДАТА;№ док;Сумма;ИНН;Назначение платежа",
         {{"date", "ДАТА"},
          {"doc_number", "№ док"},
          {"amount", "Сумма"},
          {"inn", "ИНН"},
          {"purpose", "Назначение платежа"}}},
        // "sana" also sits in the value-date header that comes first: it is proposed as the date.
        {"Valyutalash sanasi,Sana,Summa", {{"date", "Valyutalash sanasi"}, {"amount", "Summa"}}},
        {"Foo;Bar", {}},
    };
    for (const auto &c : cases) {
        const DemoImport imp = read(QString::fromUtf8(c.header) + u'\n');
        EXPECT_EQ(imp.suggested, c.proposal) << c.header;
        // A file with just a header still counts as parsed when a mapping was found; having no
        // rows does not matter.
        EXPECT_EQ(imp.status, c.proposal.empty() ? QStringLiteral("needs_mapping") : QStringLiteral("parsed"))
            << c.header;
    }
}

TEST_F(StatementParse, ChecksEveryRow)
{
    // Today is 18 March 2026.
    const DemoImport imp = read(QString::fromUtf8("Sana;Summa;Maqsad;Hujjat\n"
                                                  "18.03.2026;-150 000,50;ok out;1\n"
                                                  "2026-03-17;1,500,000.00;ok in;2\n"
                                                  "19.03.2026;100;future;3\n"
                                                  "31.02.2026;100;bad day;4\n"
                                                  ";100;no day;5\n"
                                                  "17.03.2026;0;zero;6\n"
                                                  "17.03.2026;\"1500\";quoted;7\n"
                                                  "17.03.2026;12abc;letters;8\n"
                                                  "17.03.2026;100.505;three decimals;9\n"
                                                  "17.03.2026;100;short\n"
                                                  "17.03.2026;100;wide;10;x\n"
                                                  "17.03.2026;100;empty cells beyond the header;11;;\n"));
    // The sign turns into the direction and the amount is kept positive: -150 000,50 is an outflow
    // of 15000050 tiyin. A refused row keeps an inflow of zero even if its amount cell was
    // readable, as with the future date. Too few or too many cells make a row malformed, empty
    // extra ones included.
    const struct
    {
        const char *code;
        Direction direction;
        qint64 tiyin;
    } expected[] = {
        {"valid", Direction::Outflow, 15000050},
        {"valid", Direction::Inflow, 150000000},
        {"DATE_IN_FUTURE", Direction::Inflow, 0},
        {"DATE_INVALID", Direction::Inflow, 0},
        {"DATE_MISSING", Direction::Inflow, 0},
        {"AMOUNT_INVALID", Direction::Inflow, 0},
        {"valid", Direction::Inflow, 150000},
        {"AMOUNT_INVALID", Direction::Inflow, 0},
        {"AMOUNT_INVALID", Direction::Inflow, 0},
        {"ROW_MALFORMED", Direction::Inflow, 0},
        {"ROW_MALFORMED", Direction::Inflow, 0},
        {"ROW_MALFORMED", Direction::Inflow, 0},
    };
    // Stops here on a wrong row count, since the loop indexes the expected table by row.
    ASSERT_EQ(imp.rows.size(), std::size(expected));
    for (std::size_t i = 0; i < imp.rows.size(); ++i) {
        const DemoImportRow &row = imp.rows[i];
        EXPECT_EQ(codeOf(row), QString::fromLatin1(expected[i].code)) << "row " << row.rowNo;
        EXPECT_EQ(row.direction, expected[i].direction) << "row " << row.rowNo;
        EXPECT_EQ(row.amount, Money::fromMinor(expected[i].tiyin)) << "row " << row.rowNo;
        // This holds both ways: a rejected row has an empty key, and a row that was kept must have
        // one.
        EXPECT_EQ(row.status == u"rejected", row.dedupeKey.isEmpty()) << "row " << row.rowNo;
    }
    // The reasons quote the offending value, so the user can find it in the bank's file.
    EXPECT_EQ(uz(*imp.rows[2].reason), QStringLiteral("Sana kelajakda: 19.03.2026"));
    EXPECT_EQ(uz(*imp.rows[3].reason), QStringLiteral("Sana notoʻgʻri: «31.02.2026» (kutilgan: kk.oo.yyyy)"));
    EXPECT_EQ(uz(*imp.rows[7].reason), QStringLiteral("Summa notoʻgʻri yoki nol: «12abc»"));
    // The key joins account, ISO date, direction, currency, unsigned amount with two decimals,
    // document number, an empty slot and the purpose. Empty parts keep their bars, so the
    // positions stay fixed.
    EXPECT_EQ(imp.rows[1].dedupeKey, QStringLiteral("v1:3|2026-03-17|in|UZS|1500000.00|2||ok in"));
    // The status speaks of the file and its mapping; refused rows do not change it.
    EXPECT_EQ(imp.status, QStringLiteral("parsed"));
    EXPECT_EQ(imp.stage, QStringLiteral("validated"));
}

// A purpose with the separator inside quotes keeps its place; unquoted, the row is refused rather
// than read with the purpose's tail as the amount.
TEST_F(StatementParse, AQuotedPurposeNeverBecomesTheAmount)
{
    // The second row splits into four cells under three headers. Without the check on the cell
    // count, " 12" would land under Summa and be read as 12 soʻm instead of 500.
    const DemoImport imp = read(QString::fromUtf8("Sana,Maqsad,Summa\n"
                                                  "17.03.2026,\"toʻlov, 12\",500\n"
                                                  "17.03.2026,toʻlov, 12,500\n"));
    ASSERT_EQ(imp.rows.size(), 2u);
    EXPECT_EQ(imp.rows[0].status, QStringLiteral("valid"));
    EXPECT_EQ(imp.rows[0].purpose, QStringLiteral("toʻlov, 12"));
    EXPECT_EQ(imp.rows[0].amount, Money::som(500));
    EXPECT_EQ(imp.rows[1].reasonCode, QStringLiteral("ROW_MALFORMED"));
    EXPECT_EQ(imp.rows[1].amount, Money());
}

TEST_F(StatementParse, DebitAndCreditColumns)
{
    // Kirim is proposed as credit and Chiqim as debit, so the column decides the direction and the
    // amounts need no sign.
    const QString text = QString::fromUtf8("Sana;Kirim;Chiqim;Maqsad\n"
                                           "17.03.2026;100;;in\n"
                                           "17.03.2026;;40;out\n"
                                           ";100;5;both without a date\n"
                                           "17.03.2026;;;none\n");
    const DemoImport plain = read(text);
    ASSERT_EQ(plain.rows.size(), 4u);
    EXPECT_EQ(plain.rows[0].direction, Direction::Inflow);
    EXPECT_EQ(plain.rows[1].direction, Direction::Outflow);
    EXPECT_EQ(plain.rows[1].amount, Money::som(40));
    // This row also lacks a date, yet the clash of the two columns is what gets reported. The
    // order of the checks is therefore part of the result.
    EXPECT_EQ(plain.rows[2].reasonCode, QStringLiteral("DEBIT_CREDIT_BOTH"));
    EXPECT_EQ(plain.rows[3].reasonCode, QStringLiteral("AMOUNT_INVALID"));
    // Both columns empty: the reason says so rather than quoting the joined nothing ("«/»").
    EXPECT_EQ(uz(*plain.rows[3].reason), QStringLiteral("Summa koʻrsatilmagan"));

    Json options = Json::object();
    options["debit_is"] = "in";
    // The same text and columns are read again, so the option alone accounts for the change.
    // Setting debit to "in" also turns credit into "out".
    const DemoImport flipped = read(text, plain.columns, options);
    EXPECT_EQ(flipped.rows[0].direction, Direction::Outflow);
    EXPECT_EQ(flipped.rows[1].direction, Direction::Inflow);
}

TEST_F(StatementParse, DuplicatesInsideTheFile)
{
    // Rows without a reference are compared by their content, rows with one by the reference
    // alone. So the fourth row is valid despite the same day and amount, and the fifth is a
    // duplicate though both differ.
    const DemoImport imp = read(QString::fromUtf8("Sana;Summa;Referens\n"
                                                  "17.03.2026;100;\n"
                                                  "17.03.2026;100;\n"
                                                  "17.03.2026;100;\n"
                                                  "17.03.2026;100;R-1\n"
                                                  "16.03.2026;900;R-1\n"));
    const char *codes[] = {"valid", "DUPLICATE_IN_FILE", "DUPLICATE_IN_FILE", "valid", "DUPLICATE_IN_FILE"};
    ASSERT_EQ(imp.rows.size(), std::size(codes));
    for (std::size_t i = 0; i < imp.rows.size(); ++i)
        EXPECT_EQ(codeOf(imp.rows[i]), QString::fromLatin1(codes[i])) << i;
    // The third row names row 1, the first occurrence, and not the duplicate just before it.
    EXPECT_EQ(uz(*imp.rows[2].reason),
              QStringLiteral("Fayl ichida bir xil qator (1-qator bilan) — tekshiring: haqiqiy ikkita operatsiyami?"));
    // A duplicate keeps its key, unlike a rejected row.
    EXPECT_EQ(imp.rows[4].dedupeKey, QStringLiteral("ext:3:R-1"));
}

TEST_F(StatementParse, CommittedLinesMakeDuplicates)
{
    // The committed lines must be in the frame before the read, because the verdicts are made
    // while parsing. push_back stores a copy, so the one variable can be given a second key.
    DemoBankLine line;
    line.id = 5000;
    line.importId = 60;
    line.rowNo = 4;
    line.dedupeKey = QStringLiteral("ext:3:R-9");
    frame().closing.lines.push_back(line);
    line.dedupeKey = QStringLiteral("v1:3|2026-03-17|in|UZS|100.00|||");
    frame().closing.lines.push_back(line);

    const DemoImport imp = read(QString::fromUtf8("Sana;Summa;Referens\n"
                                                  "17.03.2026;700;R-9\n"
                                                  "17.03.2026;100;\n"
                                                  "17.03.2026;100;\n"));
    ASSERT_EQ(imp.rows.size(), 3u);
    // The reference matches a committed line, and that is enough: the day and the amount are not
    // compared.
    EXPECT_EQ(imp.rows[0].reasonCode, QStringLiteral("DUPLICATE_EXTERNAL_ID"));
    EXPECT_EQ(uz(*imp.rows[0].reason), QStringLiteral("Oldin import qilingan (import #60, 4-qator)"));
    EXPECT_EQ(imp.rows[1].reasonCode, QStringLiteral("DUPLICATE_IN_DB"));
    // This row also repeats the one above it, but a match with a committed line takes precedence
    // over one inside the file.
    EXPECT_EQ(imp.rows[2].reasonCode, QStringLiteral("DUPLICATE_IN_DB"));
}

TEST_F(StatementParse, TextThatIsNotUtf8IsReadAsLatin1)
{
    // When writing more cases, mind that a hex escape takes in any hex digits that follow it: a
    // letter from a to f right after one would change the byte. In the first case CA BB is a
    // proper two-byte character; in the second, F6 is followed by a plain "l".
    const struct
    {
        QByteArray purpose;
        QString read;
    } cases[] = {
        {"to\xCA\xBBlov", QString::fromUtf8("toʻlov")},
        {"to\xF6lov", QString::fromUtf8("toölov")},
        // An overlong form, an encoded surrogate and a sequence cut at the end are no UTF-8 either.
        {"a\xC0\xAF", QString::fromLatin1("a\xC0\xAF")},
        {"b\xED\xA0\x80", QString::fromLatin1("b\xED\xA0\x80")},
        {"c\xE2\x82", QString::fromLatin1("c\xE2\x82")},
    };
    for (const auto &c : cases) {
        // The purpose goes last with no line break after it, so the cut sequence really does end
        // the file. One bad byte there sends the text to Latin-1, where each byte becomes one
        // character and none is lost.
        const DemoImport imp = readBytes("Sana;Summa;Maqsad\n17.03.2026;100;" + c.purpose);
        ASSERT_EQ(imp.rows.size(), 1u);
        EXPECT_EQ(imp.rows[0].purpose, c.read) << c.purpose.toHex().toStdString();
        EXPECT_EQ(imp.rows[0].status, QStringLiteral("valid"));
    }
}

TEST_F(StatementParse, AChangedMappingReadsTheFileAgain)
{
    // None of these headers is recognised, so the first read has no columns to work with.
    const QString text = QString::fromUtf8("Kun;Pul;Izoh\n17.03.2026;100;a\nbad;5;b\n");
    const DemoImport proposed = read(text);
    EXPECT_EQ(proposed.status, QStringLiteral("needs_mapping"));
    // Without a mapping the rows are not judged yet: they count as valid with a zero amount. The
    // verdicts come with the second read, which finds the bad date in row 2.
    EXPECT_EQ(proposed.rows[0].status, QStringLiteral("valid"));
    EXPECT_EQ(proposed.rows[0].amount, Money());

    const DemoImport mapped = read(text, {{"date", "Kun"}, {"amount", "Pul"}, {"purpose", "Izoh"}});
    EXPECT_EQ(mapped.status, QStringLiteral("parsed"));
    EXPECT_EQ(mapped.rows[0].amount, Money::som(100));
    EXPECT_EQ(mapped.rows[1].reasonCode, QStringLiteral("DATE_INVALID"));
}

} // namespace statement_parse_test
