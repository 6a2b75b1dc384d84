// The compiled text tables checked against the key catalogue kept in tests/l10n/data: every key
// of a family that has landed, texts in all three languages, the same placeholders everywhere,
// the fixed error texts word for word, and the plural forms the meetings counter splits.
#include "l10n/text_table.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace text_tables_test {

using namespace orv;

namespace {

using orv::texts::kRowCount;
using orv::texts::kRows;
using orv::texts::TextRow;

QString sourceDir()
{
    const QString env = qEnvironmentVariable("ORV_SOURCE_DIR");
#ifdef ORV_SOURCE_DIR_DEFAULT
    if (env.isEmpty())
        return QStringLiteral(ORV_SOURCE_DIR_DEFAULT);
#endif
    return env;
}

// The non-empty lines of a UTF-8 file that do not start with '#'.
QStringList dataLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        QString l = line;
        if (l.endsWith(u'\r'))
            l.chop(1);
        if (!l.trimmed().isEmpty() && !l.startsWith(u'#'))
            out << l;
    }
    return out;
}

QStringList fixture(const char *name)
{
    return dataLines(sourceDir() + QStringLiteral("/tests/l10n/data/") + QString::fromLatin1(name));
}

// The count the catalogue's first line states ("... (4,403 keys)."), so a file cut short on the
// way is caught without each new family of texts editing a number in this test.
int statedCatalogueSize()
{
    QFile f(sourceDir() + QStringLiteral("/tests/l10n/data/catalogue_keys.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString head = QString::fromUtf8(f.readLine());
    static const QRegularExpression count(QStringLiteral(R"(\(([\d,]+) keys\))"));
    const auto m = count.match(head);
    return m.hasMatch() ? m.captured(1).remove(u',').toInt() : -1;
}

QString str(std::string_view v)
{
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}
QString str(std::u16string_view v)
{
    return QString(reinterpret_cast<const QChar *>(v.data()), qsizetype(v.size()));
}

QString familyOf(const QString &key)
{
    return key.section(u'.', 0, 0);
}

struct Lang
{
    const char *name;
    std::u16string_view TextRow::*text;
};
constexpr std::array<Lang, 3> kLangs{{{"uz", &TextRow::uz}, {"ru", &TextRow::ru}, {"en", &TextRow::en}}};

QSet<QString> placeholdersOf(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})"));
    QSet<QString> names;
    for (auto it = re.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

QString joined(QSet<QString> names)
{
    QStringList l(names.begin(), names.end());
    l.sort();
    return QStringLiteral("{") + l.join(u',') + QStringLiteral("}");
}

const TextRow *findRow(const QString &key)
{
    static const QHash<QString, const TextRow *> index = [] {
        QHash<QString, const TextRow *> h;
        for (std::size_t i = 0; i < kRowCount; ++i)
            h.insert(str(kRows[i].key), &kRows[i]);
        return h;
    }();
    return index.value(key, nullptr);
}

QStringList tableKeys()
{
    QStringList keys;
    for (std::size_t i = 0; i < kRowCount; ++i)
        if (!kRows[i].key.empty())
            keys << str(kRows[i].key);
    return keys;
}

QStringList catalogueKeys()
{
    return fixture("catalogue_keys.txt");
}

// key -> placeholder names, for every key that takes parameters.
QHash<QString, QSet<QString>> cataloguePlaceholders()
{
    QHash<QString, QSet<QString>> out;
    for (const QString &line : fixture("placeholders.tsv")) {
        const QStringList cols = line.split(u'\t');
        if (cols.size() == 2) {
            const QStringList names = cols[1].split(u',', Qt::SkipEmptyParts);
            out.insert(cols[0], QSet<QString>(names.begin(), names.end()));
        }
    }
    return out;
}

// Keys of the foundation's seed table: single rows that stand in until their family's file lands.
QSet<QString> seedKeys()
{
    QSet<QString> keys;
    for (const QString &line : dataLines(sourceDir() + QStringLiteral("/tools/texts/seed.tsv")))
        keys.insert(line.section(u'\t', 0, 0).trimmed());
    return keys;
}

QString report(const QStringList &problems)
{
    const qsizetype shown = std::min<qsizetype>(problems.size(), 60);
    QString out =
        QStringLiteral("%1 problem(s):\n").arg(problems.size()) + problems.mid(0, shown).join(u'\n');
    if (shown < problems.size())
        out += QStringLiteral("\n…");
    return out;
}

// Checks one family of fixed error texts (code, English, Uzbek, Russian) against the tables.
QStringList compareErrorTexts(const char *fixtureName, const QString &prefix)
{
    QStringList problems;
    for (const QString &line : fixture(fixtureName)) {
        const QStringList cols = line.split(u'\t');
        if (cols.size() != 4) {
            problems << QStringLiteral("bad fixture line: ") + line;
            continue;
        }
        const QString key = prefix + cols[0];
        const TextRow *row = findRow(key);
        if (!row)
            continue; // a family that has not landed yet; completeness is checked elsewhere
        const std::array<std::pair<std::u16string_view, QString>, 3> expected{
            {{row->en, cols[1]}, {row->uz, cols[2]}, {row->ru, cols[3]}}};
        for (const auto &[actual, want] : expected)
            if (str(actual) != want)
                problems << key + QStringLiteral(": \"") + str(actual) + QStringLiteral("\" != \"") + want +
                                u'"';
    }
    return problems;
}

} // namespace

TEST(TextTables, FixturesAreConsistent)
{
    ASSERT_FALSE(sourceDir().isEmpty()) << "ORV_SOURCE_DIR is not set";
    const QStringList keys = catalogueKeys();
    ASSERT_EQ(keys.size(), statedCatalogueSize());
    const QSet<QString> keySet(keys.begin(), keys.end());
    EXPECT_EQ(keySet.size(), keys.size()) << "duplicate keys in catalogue_keys.txt";

    const auto ph = cataloguePlaceholders();
    EXPECT_FALSE(ph.isEmpty());
    for (auto it = ph.begin(); it != ph.end(); ++it) {
        EXPECT_TRUE(keySet.contains(it.key())) << it.key().toStdString();
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    }

    const QStringList errors = fixture("c_err_texts.tsv");
    EXPECT_EQ(errors.size(), 168);
    for (const QString &line : errors)
        EXPECT_TRUE(keySet.contains(QStringLiteral("c.err.") + line.section(u'\t', 0, 0)))
            << line.toStdString();

    const QStringList pack = fixture("pack_err_codes.txt");
    EXPECT_EQ(pack.size(), 51);
    qsizetype packInCatalogue = 0;
    for (const QString &k : keys)
        packInCatalogue += k.startsWith(QStringLiteral("f2g.err.")) ? 1 : 0;
    EXPECT_EQ(packInCatalogue, pack.size());
    for (const QString &code : pack)
        EXPECT_TRUE(keySet.contains(QStringLiteral("f2g.err.") + code)) << code.toStdString();
    EXPECT_EQ(fixture("pack_err_texts.tsv").size(), pack.size());
}

TEST(TextTables, NoTextIsEmptyOrTheKeyItself)
{
    QStringList problems;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const QString key = str(kRows[i].key);
        for (const Lang &lang : kLangs) {
            const QString text = str(kRows[i].*lang.text);
            if (text.trimmed().isEmpty() || text == key)
                problems << key + u' ' + QLatin1String(lang.name);
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

TEST(TextTables, PlaceholdersAgreeAcrossLanguagesAndWithTheCatalogue)
{
    const auto catalogue = cataloguePlaceholders();
    ASSERT_FALSE(catalogue.isEmpty());
    QStringList problems;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const QString key = str(kRows[i].key);
        const QSet<QString> uz = placeholdersOf(str(kRows[i].uz));
        const QSet<QString> ru = placeholdersOf(str(kRows[i].ru));
        const QSet<QString> en = placeholdersOf(str(kRows[i].en));
        if (uz != ru || uz != en)
            problems << key + QStringLiteral(": uz ") + joined(uz) + QStringLiteral(" ru ") + joined(ru) +
                            QStringLiteral(" en ") + joined(en);
        const QSet<QString> want = catalogue.value(key);
        if (en != want)
            problems << key + QStringLiteral(": ") + joined(en) + QStringLiteral(", catalogue ") +
                            joined(want);
    }
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

TEST(TextTables, ErrorTextsAreTheFixedWording)
{
    const QStringList problems = compareErrorTexts("c_err_texts.tsv", QStringLiteral("c.err.")) +
                                 compareErrorTexts("pack_err_texts.tsv", QStringLiteral("f2g.err."));
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

// The meetings counter splits these at "|": Russian one, few, many; English singular, plural;
// Uzbek a single form.
TEST(TextTables, PluralKeysHoldTheirForms)
{
    const QStringList catalogue = catalogueKeys();
    for (const char *k : {"meet.participants", "meet.times", "meet.alert.batch"}) {
        const QString key = QString::fromLatin1(k);
        ASSERT_TRUE(catalogue.contains(key)) << k;
        const TextRow *row = findRow(key);
        if (!row)
            continue;
        const std::array<std::pair<std::u16string_view, qsizetype>, 3> expected{
            {{row->uz, 1}, {row->ru, 3}, {row->en, 2}}};
        for (const auto &[text, forms] : expected) {
            const QStringList parts = str(text).split(u'|');
            EXPECT_EQ(parts.size(), forms) << k << ": " << str(text).toStdString();
            for (const QString &p : parts)
                EXPECT_FALSE(p.trimmed().isEmpty()) << k << ": " << str(text).toStdString();
        }
    }
}

// Only the list of shell commands breaks lines; anywhere else a line break is an escaping slip.
TEST(TextTables, OnlyTheStorageStepsBreakLines)
{
    const QString steps = QStringLiteral("c.storage.steps");
    QStringList problems;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const QString key = str(kRows[i].key);
        for (const Lang &lang : kLangs) {
            const bool breaks = str(kRows[i].*lang.text).contains(u'\n');
            if (breaks != (key == steps))
                problems << key + u' ' + QLatin1String(lang.name);
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

// Uzbek Latin writes oʻ and gʻ with U+02BB and the apostrophe letter with U+02BC.
TEST(TextTables, UzbekUsesTheModifierLetters)
{
    static const QRegularExpression wrongMark(QStringLiteral("['`\u2018\u2019]"));
    static const QRegularExpression strayTurnedComma(QStringLiteral("(^|[^oOgG])\u02BB"));
    QStringList problems;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const QString text = str(kRows[i].uz);
        if (text.contains(wrongMark) || text.contains(strayTurnedComma))
            problems << str(kRows[i].key) + QStringLiteral(": ") + text;
    }
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

// A family is checked once its own table file has landed: it must then hold exactly the
// catalogue's keys. Rows of the seed table alone do not make a family present.
TEST(TextTables, PresentFamiliesAreComplete)
{
    const QStringList catalogue = catalogueKeys();
    ASSERT_FALSE(catalogue.isEmpty());
    QHash<QString, QSet<QString>> wanted;
    for (const QString &k : catalogue)
        wanted[familyOf(k)].insert(k);

    const QSet<QString> seed = seedKeys();
    QHash<QString, QSet<QString>> have;
    QSet<QString> present;
    QStringList problems;
    for (const QString &k : tableKeys()) {
        have[familyOf(k)].insert(k);
        if (!seed.contains(k))
            present.insert(familyOf(k));
        if (!wanted.value(familyOf(k)).contains(k))
            problems << QStringLiteral("not in the catalogue: ") + k;
    }
    for (const QString &family : present) {
        const QSet<QString> want = wanted.value(family);
        for (const QString &k : want)
            if (!have.value(family).contains(k))
                problems << QStringLiteral("missing: ") + k;
    }
    problems.sort();
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

// The tables hold exactly the catalogue's keys, in all three languages.
TEST(TextTables, AllFamiliesPresent)
{
    const QStringList catalogue = catalogueKeys();
    ASSERT_EQ(catalogue.size(), statedCatalogueSize());
    const QStringList keys = tableKeys();
    const QSet<QString> have(keys.begin(), keys.end());
    QStringList problems;
    for (const QString &k : catalogue)
        if (!have.contains(k))
            problems << QStringLiteral("missing: ") + k;
    const QSet<QString> want(catalogue.begin(), catalogue.end());
    for (const QString &k : keys)
        if (!want.contains(k))
            problems << QStringLiteral("not in the catalogue: ") + k;
    EXPECT_EQ(keys.size(), catalogue.size());
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

// No text can reach a screen in another language's words: an English text holds no Cyrillic and no
// Uzbek letter, a Russian one no Uzbek letter, an Uzbek one no Cyrillic, and a Russian text that spells
// words is not the Uzbek one copied over.
TEST(TextTables, EveryLanguageSpeaksOnlyItsOwnWords)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    static const QRegularExpression uzbekLetters(QStringLiteral("[\\x{02BB}\\x{02BC}]"));
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z_]+\\}"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    QStringList problems;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const QString key = str(kRows[i].key);
        const QString uz = str(kRows[i].uz);
        const QString ru = str(kRows[i].ru);
        const QString en = str(kRows[i].en);
        if (en.contains(cyrillic) || en.contains(uzbekLetters))
            problems << key + QStringLiteral(" en: ") + en;
        if (ru.contains(uzbekLetters))
            problems << key + QStringLiteral(" ru: ") + ru;
        if (uz.contains(cyrillic))
            problems << key + QStringLiteral(" uz: ") + uz;
        QString words = uz;
        words.remove(placeholder);
        if (ru == uz && ru != en && words.contains(latinWord))
            problems << key + QStringLiteral(" ru is the Uzbek text: ") + ru;
    }
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

} // namespace text_tables_test
