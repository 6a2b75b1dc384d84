// One text per end of a keyed write. What became of a press (booked, refused, held, queued for an
// approval, waiting for the owner's phone, not known) is told in the user's words by the keyed-write
// piece alone (WriteReport::text and report, screens/keyed_write.*): a screen that words an end in its
// own code tells a lost answer "Failed", and the user pays the same money again another way. This test
// reads the screens (src/screens and the shell) and fails where one
// - reads what a write threw to word it (`.failure` of an answer, its error's `->message`), or builds
//   the error text itself (errorDisplayText, packError, packFail, Toast::error of an answer);
// - uses one of the piece's own texts of an end ("c.write.held", "c.write.unknown" ...);
// - sets a text of its own inside a branch on an end other than a success (`WriteEnd::Refused`,
//   `!= WriteEnd::Done`, `failed()` ...), where the line does not show the end's text.
// A refusal's code may still have the screen's own words: through `text(own)` / `report(context, own)`.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace write_end_words_test {

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("ORV_SOURCE_DIR", QStringLiteral(ORV_SOURCE_DIR_DEFAULT));
}

// The line without its // comment (a comment may name what it speaks of).
QString withoutComment(const QString &line)
{
    bool quoted = false;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == u'"' && (i == 0 || line[i - 1] != u'\\'))
            quoted = !quoted;
        if (!quoted && line[i] == u'/' && line[i + 1] == u'/')
            return line.left(i);
    }
    return line;
}

int indentOf(const QString &line)
{
    int n = 0;
    while (n < line.size() && line[n] == u' ')
        ++n;
    return n;
}

struct Finding
{
    QString where;
    QString line;
};

// The findings of one file's lines (`name` for the report).
std::vector<Finding> findingsOf(const QString &name, const QStringList &raw)
{
    static const QRegularExpression readsThrown(QStringLiteral(
        R"(\.error->message\b|)"
        R"(\b(?!rethrow_exception|writeOutcome|errorKind|if\b|while\b)\w+\s*\([^()]*\b\w+(\.|->)failure\b|)"
        R"(\b(errorDisplayText|packError|packFail|securityErrorText)\s*\(\s*\*?\s*\w+(\.|->)(error|phone|approval)\b)"));
    static const QRegularExpression endKeys(QStringLiteral(
        R"re("(c\.write\.(held|unknown|checking|notKept|keptUnread)|c\.err\.PENDING_APPROVAL)")re"));
    static const QRegularExpression notSuccess(QStringLiteral(
        R"(WriteEnd::(Refused|Unclear|Held|Booked|Approval|PhoneConfirm)\b|!=\s*WriteEnd::Done\b|\b(answer|end|report)\.failed\(\))"));
    static const QRegularExpression ownText(QStringLiteral(R"(\b(orv::tr|L10n::t)\s*\()"));
    static const QRegularExpression endText(QStringLiteral(R"(\.text\s*\(|\.report\s*\(|bookedWritesText)"));
    std::vector<Finding> out;
    QStringList lines;
    for (const QString &l : raw)
        lines << withoutComment(l);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const QString where = name + u':' + QString::number(i + 1);
        if (readsThrown.match(line).hasMatch() || endKeys.match(line).hasMatch())
            out.push_back({where, raw[i].trimmed()});
        if (!notSuccess.match(line).hasMatch())
            continue;
        // The branch the condition opens: its own line and the lines indented deeper than it.
        const int indent = indentOf(raw[i]);
        for (int j = i; j < lines.size(); ++j) {
            if (j > i && !lines[j].trimmed().isEmpty() && indentOf(raw[j]) <= indent)
                break;
            if (ownText.match(lines[j]).hasMatch() && !endText.match(lines[j]).hasMatch())
                out.push_back({name + u':' + QString::number(j + 1), raw[j].trimmed()});
        }
    }
    return out;
}

QStringList linesOf(const QString &text)
{
    return text.split(u'\n');
}

} // namespace

TEST(WriteEndWords, ScreensWordNoEndOfAKeyedWrite)
{
    const QString root = sourceDir();
    ASSERT_FALSE(root.isEmpty());
    QStringList problems;
    int files = 0;
    for (const char *folder : {"/src/screens", "/src/shell"}) {
        QDirIterator it(root + QString::fromLatin1(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(root.size() + 1);
            // The piece itself, where the words of every end are made.
            if (name == u"src/screens/keyed_write.cpp" || name == u"src/screens/keyed_write.h")
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            for (const Finding &found : findingsOf(name, linesOf(QString::fromUtf8(f.readAll()))))
                problems << found.where + QStringLiteral(": ") + found.line;
        }
    }
    ASSERT_GT(files, 100) << "the screens were not found under " << root.toStdString();
    EXPECT_TRUE(problems.isEmpty()) << "a screen words a keyed write's end in its own code (use "
                                       "WriteReport::text / report):\n"
                                    << problems.join(u'\n').toStdString();
}

// The reading itself: each way a screen used to word an end is found, and the piece's words are not.
TEST(WriteEndWords, TheReadingFindsEachOwnWording)
{
    struct Case
    {
        const char *code;
        bool found;
    };
    const Case cases[] = {
        {"    QString failure = orv::tr(\"ct.failed\");\n"
         "    if (answer.error && answer.error->status >= 400)\n"
         "        failure = answer.error->message;",
         true},
        {"    if (answer.end == WriteEnd::Unclear)\n"
         "        m_notice = orv::tr(\"ct.failed\");",
         true},
        {"    if (answer.end != WriteEnd::Done) {\n"
         "        m_error = orv::tr(\"x.failed\");\n"
         "    }",
         true},
        {"    else if (answer.end == WriteEnd::Held) {\n"
         "        m_errorText = orv::tr(\"f2g.sal.revisionChanged\");\n"
         "        showError();\n"
         "    }",
         true},
        {"    m_error = end.inProgress ? orv::tr(\"c.write.checking\") : packError(end.failure);", true},
        {"        packFail(this, answer.failure);", true},
        {"    m_error->setText(orv::tr(\"c.write.held\"));", true},
        {"    if (answer.end != WriteEnd::Done) {\n"
         "        m_error = answer.text();\n"
         "        refresh();\n"
         "    }\n"
         "    Toast::show(this, orv::tr(\"ec.sent\"));",
         false},
        {"    if (answer.end != WriteEnd::Done) {\n"
         "        answer.report(this, {{QStringLiteral(\"SELF\"), orv::tr(\"ref.err.self\")}});\n"
         "    }",
         false},
        {"    if (answer.end == WriteEnd::Done)\n"
         "        Toast::show(this, orv::tr(\"f2g.acc.voided\"));\n"
         "    else\n"
         "        answer.report(this);",
         false},
    };
    for (const Case &c : cases) {
        const std::vector<Finding> found = findingsOf(QStringLiteral("case"), linesOf(QString::fromUtf8(c.code)));
        EXPECT_EQ(!found.empty(), c.found) << c.code;
    }
}

} // namespace write_end_words_test
