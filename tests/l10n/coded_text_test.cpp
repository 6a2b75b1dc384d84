// A text a server keeps as a key and its parameters: made words in the reader's language each time it is
// shown; anything else is shown as it stands.
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "support/lang_guard.h"

#include <gtest/gtest.h>

namespace coded_text_test {

using namespace orv;
using orv::test::LangGuard;

// One coded text reads in each language as that language's text, its parameters filled in.
TEST(CodedText, ReadsInTheLanguageOfTheMomentItIsShown)
{
    const QString coded = codedText("sys.handoverCash", {{QStringLiteral("number"), QStringLiteral("NT-00103")}});
    const struct
    {
        AppLang lang;
        const char *words;
    } cases[] = {
        {AppLang::Uz, "Naqd topshirish NT-00103"},
        {AppLang::Ru, "Сдача наличных NT-00103"},
        {AppLang::En, "Cash handover NT-00103"},
    };
    for (const auto &c : cases) {
        LangGuard lang(c.lang);
        EXPECT_EQ(readableText(coded), QString::fromUtf8(c.words)) << code(c.lang).toStdString();
    }
}

// A parameter carries any text whole, the characters of the form itself included, and may be a coded
// text of its own (a month's name) that is made words with it.
TEST(CodedText, ParametersKeepEveryCharacterAndMayBeCodedThemselves)
{
    LangGuard lang(AppLang::Ru);
    for (const char *typed : {"a&b=c?d", "100% — «x»", "orv-text:", "Oʻzbek · ёж\n2", ""}) {
        const QString reason = QString::fromUtf8(typed);
        const QString coded = codedText("sys.storno", {{QStringLiteral("number"), QStringLiteral("PAY-1")},
                                                       {QStringLiteral("reason"), reason}});
        EXPECT_EQ(readableText(coded), QStringLiteral("Сторно: PAY-1 — ") + reason) << typed;
    }
    const QString month = codedText("sys.month.11");
    const QString salary = codedText("sys.partly", {{QStringLiteral("text"),
                                                     codedText("sys.salary", {{QStringLiteral("month"), month}})}});
    EXPECT_EQ(readableText(salary), QStringLiteral("Зарплата за ноябрь · частично"));
}

// What is not a coded text of a known key is shown as it stands: a server's plain words, a comment that
// happens to start like one, a key the tables lack, a malformed form.
TEST(CodedText, AnythingElseStandsAsItIs)
{
    LangGuard lang(AppLang::En);
    for (const char *text : {"Naqd topshirish NT-00103", "", "orv-text:", "orv-text:no.such.key",
                             "orv-text:sys.storno?bad name=1", "orv-text:1abc",
                             " orv-text:sys.transferFee", "ORV-TEXT:sys.transferFee"}) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(readableText(t), t) << text;
        EXPECT_FALSE(isCodedText(t)) << text;
    }
    EXPECT_TRUE(isCodedText(codedText("sys.transferFee")));
    EXPECT_EQ(readableText(codedText("sys.transferFee")), QStringLiteral("Transfer fee"));
    // A null parameter is left out: its placeholder stays as the table writes it.
    EXPECT_EQ(codedText("sys.storno", {{QStringLiteral("number"), QVariant()}}), QStringLiteral("orv-text:sys.storno"));
}

// Coded texts inside each other are made words down to a fixed depth; deeper ones stay coded rather
// than recursing without end.
TEST(CodedText, NestingStopsAtAFixedDepth)
{
    LangGuard lang(AppLang::En);
    QString nested = QStringLiteral("x");
    for (int i = 0; i < 6; ++i)
        nested = codedText("sys.partly", {{QStringLiteral("text"), nested}});
    const QString shown = readableText(nested);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("orv-text:"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" · part payment · part payment · part payment · part payment · part payment")))
        << shown.toStdString();
}

} // namespace coded_text_test
