// The term rules of the text tables, checked over every key: one idea has one word in each
// language, a count reads right for any number, Uzbek suffixes stay on their placeholder, every
// validation text ends the same way, Russian speaks in the first person without a gender, and each
// rail label is the title of the screen it opens. The rules are rows of data, so a key that lands
// later is checked as soon as it exists; each rule also carries a text it must catch.
#include "l10n/text_table.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace text_terms_test {

using namespace orv;

namespace {

using orv::texts::kRowCount;
using orv::texts::kRows;

enum class Col { Uz, Ru, En };
constexpr std::array<Col, 3> kCols{Col::Uz, Col::Ru, Col::En};

const char *nameOf(Col c)
{
    switch (c) {
    case Col::Uz:
        return "uz";
    case Col::Ru:
        return "ru";
    case Col::En:
        return "en";
    }
    return "?";
}

QString str(std::u16string_view v)
{
    return QString(reinterpret_cast<const QChar *>(v.data()), qsizetype(v.size()));
}

struct Row
{
    QString key;
    std::array<QString, 3> texts;
    const QString &in(Col c) const { return texts[std::size_t(c)]; }
};

const QList<Row> &rows()
{
    static const QList<Row> all = [] {
        QList<Row> out;
        for (std::size_t i = 0; i < kRowCount; ++i)
            out.append({QString::fromUtf8(kRows[i].key.data(), qsizetype(kRows[i].key.size())),
                        {str(kRows[i].uz), str(kRows[i].ru), str(kRows[i].en)}});
        return out;
    }();
    return all;
}

const Row *findRow(const QString &key)
{
    const auto &all = rows();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Row &r) { return r.key == key; });
    return it == all.end() ? nullptr : &*it;
}

// Case-insensitive, and Unicode-aware so that \w and \b see Cyrillic letters and the Uzbek
// modifier letters ʻ ʼ as letters.
QRegularExpression rx(const char *pattern)
{
    QRegularExpression re(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption |
                                                          QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(re.isValid()) << pattern << ": " << re.errorString().toStdString();
    return re;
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

QString where(const Row &row, Col c)
{
    return row.key + u' ' + QLatin1String(nameOf(c)) + QStringLiteral(": ") + row.in(c);
}

// A word or phrase that no text of the language may use, with the idea's one word in the rule.
struct Forbidden
{
    const char *rule;
    Col col;
    const char *pattern;
    const char *caught; // a text the rule must catch
};

constexpr Forbidden kForbidden[] = {
    {"a bank statement is a koʻchirma", Col::Uz, R"(v[iy]pisk)", "Bank vipiskasi"},
    {"the accountant's role is Buxgalter", Col::Uz, R"(zevardor)", "Zevardor"},
    {"a meeting is a konferensiya", Col::Uz, R"(yigʻilish|uchrashuv)", "Yigʻilishlar"},
    {"a meeting is a конференция", Col::Ru, R"(совещани|встреч)", "Идёт совещание"},
    {"a meeting is a meeting", Col::En, R"(\bconferences?\b)", "You are not invited to this conference."},
    {"English records entries; it never posts them", Col::En, R"(\b(un)?post(s|ed|ing)?\b)", "Post the line"},
    // A month is locked and unlocked, never closed or reopened; only a day is closed.
    {"a locked period is locked, not closed", Col::En,
     R"(\b(period|month|books)\s+(is\s+|are\s+)?closed\b|\bclos(e|es|ed|ing)\s+(the\s+|a\s+)?(month|period)\b|)"
     R"(\bclosed\s+(period|month)\b|\block(s|ed|ing)?\s+(the\s+)?days?\b|\breopen)",
     "This period is closed (month locked)"},
    {"a locked period is заблокирован, not закрыт", Col::Ru,
     R"(\b(период|месяц)\w*\s+закрыт|\bзакрыт(ый|ого|ом|ым|ая|ой|ую|ые|ых)?\s+(период|месяц)|)"
     R"(\bзакрыти\w*\s+месяц|\bучёт\s+закрыт|\bблокировк\w*\s+дн|\bоткрыт\w*\s+месяц)",
     "Перед закрытием месяца устраните проблемы"},
    {"a locked period is qulflangan, not yopilgan", Col::Uz,
     R"(\b(davr|oy)(i|ni|lar|lari)?\s+(yopilgan|yopiq)|\byopilgan\s+(davr|oy)|\boy(ni|lar|larni)?\s+yop|)"
     R"(\bhisob\s+\S+\s+yopiq|\bkun\w*\s+(va\s+\w+\s+)?qulfla|\bqayta\s+och\w*\s+oy|\boy\w*\s+qayta\s+och)",
     "Oyni yopishdan oldin"},
};

// Where the first language names the idea, the second names it with its one word too.
struct Implication
{
    const char *rule;
    Col ifCol;
    const char *ifPattern;
    Col thenCol;
    const char *thenPattern;
    const char *ifCaught; // with thenCaught, a pair of texts the rule must refuse
    const char *thenCaught;
};

constexpr const char *kPosting = "провед|провест|проводи|проводя";

constexpr Implication kImplications[] = {
    {"a bank statement is a koʻchirma", Col::En, R"(\bstatements?\b)", Col::Uz, "koʻchirma", "Bank statement",
     "Bank vipiskasi"},
    {"a meeting is a konferensiya", Col::En, R"(\bmeetings?\b)", Col::Uz, "konferensiya", "Meetings",
     "Yigʻilishlar"},
    {"a meeting is a конференция", Col::En, R"(\bmeetings?\b)", Col::Ru, "конференц", "Meetings",
     "Совещания"},
    {"a konferensiya is a meeting", Col::Uz, "konferensiya", Col::En, R"(\bmeetings?\b)",
     "Bu konferensiyaga taklif qilinmagansiz.", "You are not invited to this conference."},
    {"a конференция is a meeting", Col::Ru, "конференц", Col::En, R"(\bmeetings?\b)",
     "Вы не приглашены на эту конференцию.", "You are not invited to this conference."},
    // "Expense report" is the advance report (авансовый отчёт), a document of its own.
    {"an expense is a затрата", Col::En, R"(\bexpenses?\b(?!\s+reports?\b))", Col::Ru, "затрат",
     "Recurring expenses", "Регулярные расходы"},
    {"a xarajat is a затрата", Col::Uz, "xarajat", Col::Ru, "затрат", "Doimiy xarajatlar",
     "Регулярные расходы"},
    {"a затрата is an expense", Col::Ru, "затрат", Col::En, R"(\bexpenses?\b)", "Признано в затратах",
     "Recognised so far"},
    {"a затрата is a xarajat", Col::Ru, "затрат", Col::Uz, "xarajat", "Затрата создана", "Hujjat yaratildi"},
    {"the posting verb is hisobga olish", Col::Ru, kPosting, Col::Uz, "hisobga ol", "Возврат проведён",
     "Qaytarish yozildi"},
    {"the posting verb is record", Col::Ru, kPosting, Col::En, "record", "Провести строку", "Post the line"},
};

// Every placeholder that counts something, where English would need a plural noun after it.
constexpr const char *kCountBeforePlural =
    R"((?-i)\{(n|count|days|months|done|total|ok|len|max|idle|block|chars|segments|valid|rejected|dup|)"
    R"(selected|draft|open|left|a|b)\}\s+((?!(with|of|in|for|at|to|by|and|or|from)\b)[a-z]+\s+)?[a-z]+s\b)";

// Case suffixes written apart from the placeholder they belong to.
constexpr const char *kDetachedSuffix = R"(\}\s+(dan|ga|da|gacha|ning|ni|dagi|ka|qa)\b)";

// "Я сделал/сделала" and the participle or short adjective of a first-person check box.
constexpr const char *kGenderedFirstPerson =
    R"(\bя\s+\w+(л|ла|ло|лся|лась)\b|^(согласен|согласна|ознакомлен|ознакомлена|уверен|уверена)\b)";

// A text that refuses an input or an action: the error families (a segment "err") and the field
// checks, named by their last segment. The keys listed apart only name a requirement: a table
// cell, a check box, a dialog title, a status pill.
bool isValidationKey(const QString &key)
{
    static const QRegularExpression check(QRegularExpression::anchoredPattern(QStringLiteral(
        "required|\\w*Required|\\w*[mM]ismatch|\\w*[fF]ormat|weak|positive|\\w*[eE]xceeds|over|"
        "mustChoose|same|countRange|needRows|endBeforeStart|pathError|tooLarge|badType|"
        "\\w*Invalid|wrong|wrongLeft|wrongNoCount|len")));
    static const QStringList labels{
        QStringLiteral("b.set.cat.required"),     QStringLiteral("b.set.cat.commentRequired"),
        QStringLiteral("meet.room.camRequired"),  QStringLiteral("meet.dev.camRequired"),
        QStringLiteral("imp.v.balance.mismatch"), QStringLiteral("imp.format"),
        QStringLiteral("ref.n.tpl.len"),          QStringLiteral("line.part.same"),
        QStringLiteral("f2g.audit.key.format")};
    const QStringList segments = key.split(u'.');
    if (segments.mid(0, segments.size() - 1).contains(QStringLiteral("err")) ||
        segments.last() == QStringLiteral("err"))
        return true;
    return check.match(segments.last()).hasMatch() && !labels.contains(key);
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("ORV_SOURCE_DIR");
#ifdef ORV_SOURCE_DIR_DEFAULT
    if (env.isEmpty())
        return QStringLiteral(ORV_SOURCE_DIR_DEFAULT);
#endif
    return env;
}

QStringList fixture(const char *name)
{
    QFile f(sourceDir() + QStringLiteral("/tests/l10n/data/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (QString line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty() && !line.startsWith(u'#'))
            out << line;
    }
    return out;
}

} // namespace

TEST(TextTerms, OneWordPerIdea)
{
    QStringList problems;
    for (const Forbidden &f : kForbidden) {
        const QRegularExpression re = rx(f.pattern);
        EXPECT_TRUE(re.match(QString::fromUtf8(f.caught)).hasMatch()) << f.rule << " misses: " << f.caught;
        for (const Row &row : rows())
            if (row.in(f.col).contains(re))
                problems << QString::fromUtf8(f.rule) + QStringLiteral(" — ") + where(row, f.col);
    }
    for (const Implication &i : kImplications) {
        const QRegularExpression when = rx(i.ifPattern);
        const QRegularExpression then = rx(i.thenPattern);
        EXPECT_TRUE(QString::fromUtf8(i.ifCaught).contains(when) &&
                    !QString::fromUtf8(i.thenCaught).contains(then))
            << i.rule << " misses: " << i.ifCaught << " / " << i.thenCaught;
        for (const Row &row : rows())
            if (row.in(i.ifCol).contains(when) && !row.in(i.thenCol).contains(then))
                problems << QString::fromUtf8(i.rule) + QStringLiteral(" — ") + where(row, i.ifCol) +
                                QStringLiteral(" / ") + QLatin1String(nameOf(i.thenCol)) +
                                QStringLiteral(": ") + row.in(i.thenCol);
    }
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

// "1 records": a count stands after a label ("Records: {n}") unless the text holds its plural
// forms, split at "|" by the counter that shows it.
TEST(TextTerms, EnglishCountsReadRightForAnyNumber)
{
    const QRegularExpression re = rx(kCountBeforePlural);
    for (const char *caught : {"{n} records", "The date can go back up to {n} days", "{n} more accounts"})
        EXPECT_TRUE(QString::fromUtf8(caught).contains(re)) << caught;
    for (const char *fine : {"Records: {n}", "· {n} with problems", "{n} UZS paid out", "{n} min", "{n} new"})
        EXPECT_FALSE(QString::fromUtf8(fine).contains(re)) << fine;
    QStringList problems;
    for (const Row &row : rows())
        if (!row.in(Col::En).contains(u'|') && row.in(Col::En).contains(re))
            problems << where(row, Col::En);
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

// "{max}dan", "{sum}ga": filled, the amount reads "150 000 soʻmdan".
TEST(TextTerms, UzbekSuffixesStayOnTheirPlaceholder)
{
    const QRegularExpression re = rx(kDetachedSuffix);
    EXPECT_TRUE(QStringLiteral("Summa {max} dan oshmasin").contains(re));
    EXPECT_FALSE(QStringLiteral("{n} ta qator · {n} tadan · {v}-versiya · {date}gacha").contains(re));
    QStringList problems;
    for (const Row &row : rows())
        if (row.in(Col::Uz).contains(re))
            problems << where(row, Col::Uz);
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

// One rule for the end of a validation text, in all three languages: a full stop, as the server's
// error texts have.
TEST(TextTerms, ValidationTextsEndWithAFullStop)
{
    EXPECT_TRUE(isValidationKey(QStringLiteral("c.err.NETWORK")));
    EXPECT_TRUE(isValidationKey(QStringLiteral("acc.bonus.err")));
    EXPECT_TRUE(isValidationKey(QStringLiteral("form.amount.required")));
    EXPECT_TRUE(isValidationKey(QStringLiteral("lock.wrongNoCount")));
    EXPECT_FALSE(isValidationKey(QStringLiteral("b.set.cat.required")));
    EXPECT_FALSE(isValidationKey(QStringLiteral("update.required.title")));
    qsizetype checked = 0;
    QStringList problems;
    for (const Row &row : rows()) {
        if (!isValidationKey(row.key))
            continue;
        ++checked;
        for (Col c : kCols)
            if (!row.in(c).endsWith(u'.') || row.in(c).endsWith(QStringLiteral("..")))
                problems << where(row, c);
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

TEST(TextTerms, RussianFirstPersonHasNoGender)
{
    const QRegularExpression re = rx(kGenderedFirstPerson);
    for (const char *caught : {"Я ознакомился с предупреждениями", "Я сохранил коды", "Согласен на импорт"})
        EXPECT_TRUE(QString::fromUtf8(caught).contains(re)) << caught;
    for (const char *fine : {"Подтверждаю: коды сохранены", "Кто записал", "Готов к проверке"})
        EXPECT_FALSE(QString::fromUtf8(fine).contains(re)) << fine;
    QStringList problems;
    for (const Row &row : rows())
        if (row.in(Col::Ru).contains(re))
            problems << where(row, Col::Ru);
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

TEST(TextTerms, RailLabelsAreTheTitlesOfTheirScreens)
{
    const QStringList lines = fixture("rail_titles.tsv");
    ASSERT_EQ(lines.size(), 24) << "one line per section of the rail";
    QStringList problems;
    for (const QString &line : lines) {
        const QStringList cols = line.split(u'\t');
        const Row *label = cols.size() >= 3 ? findRow(cols[1]) : nullptr;
        if (!label) {
            problems << QStringLiteral("bad line or unknown key: ") + line;
            continue;
        }
        std::array<QString, 3> title;
        if (cols.size() == 5) {
            title = {cols[2], cols[3], cols[4]};
        } else if (const Row *titleRow = findRow(cols[2]); cols.size() == 3 && titleRow) {
            title = titleRow->texts;
        } else {
            problems << QStringLiteral("bad line or unknown key: ") + line;
            continue;
        }
        for (Col c : kCols)
            if (label->in(c) != title[std::size_t(c)])
                problems << cols[0] + QStringLiteral(" ") + QLatin1String(nameOf(c)) +
                                QStringLiteral(": rail \"") + label->in(c) + QStringLiteral("\", screen \"") +
                                title[std::size_t(c)] + u'"';
    }
    EXPECT_TRUE(problems.isEmpty()) << report(problems).toStdString();
}

} // namespace text_terms_test
