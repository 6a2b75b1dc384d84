// Inside a QObject subclass a bare tr( is QObject::tr, which shows the key instead of the text.
// The project's text call is orv::tr / L10n::t; this check keeps the two from being confused.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace bare_tr_test {

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("ORV_SOURCE_DIR", QStringLiteral(ORV_SOURCE_DIR_DEFAULT));
}

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Drops comments and string literals so that neither can trigger the check.
QString codeOnly(const QString &text)
{
    static const QRegularExpression noise(
        QStringLiteral(R"re(//[^\n]*|/\*.*?\*/|R"\w*\((?:.|\n)*?\)\w*"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')re"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out = text;
    out.replace(noise, QStringLiteral(" "));
    return out;
}

} // namespace

TEST(SourceTree, NoBareTrInQObjectClasses)
{
    const QString src = sourceDir() + QStringLiteral("/src");
    ASSERT_TRUE(QFile::exists(src)) << src.toStdString();
    static const QRegularExpression bare(QStringLiteral(R"((^|[^:\w.>])tr\s*\()"));
    QStringList offenders;
    QDirIterator it(src, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString header = it.next();
        const QString headerText = readAll(header);
        // l10n.h declares orv::tr (through tr.h) next to the L10n notifier class.
        if (!headerText.contains(QStringLiteral("Q_OBJECT")) || header.endsWith(QStringLiteral("l10n/l10n.h")))
            continue;
        QString cpp = header;
        cpp.chop(2);
        cpp += QStringLiteral(".cpp");
        for (const QString &file : {header, cpp}) {
            const QString code = codeOnly(readAll(file));
            const auto m = bare.match(code);
            if (m.hasMatch())
                offenders << file.mid(src.size() + 1) + QStringLiteral(": ") + m.captured(0).trimmed();
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u'\n').toStdString();
}

TEST(SourceTree, CheckFindsABareTr)
{
    static const QRegularExpression bare(QStringLiteral(R"((^|[^:\w.>])tr\s*\()"));
    EXPECT_TRUE(bare.match(codeOnly(QStringLiteral("label->setText(tr(\"x\"));"))).hasMatch());
    EXPECT_FALSE(bare.match(codeOnly(QStringLiteral("label->setText(orv::tr(\"x\"));"))).hasMatch());
    EXPECT_FALSE(bare.match(codeOnly(QStringLiteral("// tr(\"x\")\nfoo(); s = \"tr(\";"))).hasMatch());
    EXPECT_FALSE(bare.match(codeOnly(QStringLiteral("L10n::tr(\"x\"); attr(1); str(2);"))).hasMatch());
}

} // namespace bare_tr_test
