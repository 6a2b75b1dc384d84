/*
 * Checks how safeFileName turns server text, a wanted extension and a fallback base into one name
 * that can be saved. The first table covers paths, control characters, device names and input with
 * nothing usable left. The other two tests cover long input, where the length limits and the
 * cleaning steps affect each other. Each table row makes its own call and prints a text from the
 * row when it fails.
 */
#include "api/safe_file_name.h"

#include <gtest/gtest.h>

namespace safe_file_name_test {

using namespace orv;

TEST(SafeFileName, TurnsServerTextIntoABaseName)
{
    // An ending that already matches, whatever its case, is replaced rather than doubled:
    // report.PDF gives report.pdf, while evil.exe keeps its ending and gains .pdf. Device names
    // get a leading underscore even with an ending behind them, as in nul.txt.
    const struct
    {
        const char *given;
        const char *ext;
        const char *want;
    } cases[] = {
        {"contract-12.pdf", "pdf", "contract-12.pdf"},
        {"../../etc/passwd", "pdf", "passwd.pdf"},
        {"C:\\Windows\\system32\\evil.exe", "pdf", "evil.exe.pdf"},
        {"report.PDF", "pdf", "report.pdf"},
        {"CON", "csv", "_CON.csv"},
        {"nul.txt", "csv", "_nul.txt.csv"},
        {"com1", "xlsx", "_com1.xlsx"},
        {"...", "pdf", "export.pdf"},
        {"", "pdf", "export.pdf"},
        {"a\tb\nc?.pdf", "pdf", "a_b_c_.pdf"},
        {"name. . ", "pdf", "name.pdf"},
        {"Hisobot «mart».xlsx", "xlsx", "Hisobot «mart».xlsx"},
        {"x\u202Efdp.exe", "pdf", "x_fdp.exe.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(safeFileName(QString::fromUtf8(c.given), QString::fromUtf8(c.ext), QStringLiteral("export")),
                  QString::fromUtf8(c.want))
            << c.given;
    // 120 characters of base plus the four of ".pdf" make 124.
    EXPECT_EQ(safeFileName(QString(300, u'a'), QStringLiteral("pdf"), QStringLiteral("x")).size(), 124);
}

// A long name is cut to what a file system takes (255 bytes, in UTF-8), with room left for the
// " (n)" of a second copy, and never inside a character.
TEST(SafeFileName, LongNamesFitInBytesAndKeepWholeCharacters)
{
    const struct
    {
        const char *name;
        QString given;
        QString ext;
        // Counted in UTF-16 units. Base and extension share 247 bytes, which is 255 less 8 for the
        // copy suffix: 81 three-byte signs and .pdf make exactly 247, but with .xlsx they would
        // make 248, so 80 remain. One-byte and two-byte letters reach the 120-character limit
        // first.
        qsizetype wantChars; // of the base, before the extension
    } cases[] = {
        {"ASCII", QString(300, u'a'), QStringLiteral("pdf"), 120},
        {"two-byte Cyrillic", QString(300, QChar(0x0436)), QStringLiteral("pdf"), 120},
        {"three-byte signs", QString(300, QChar(0x20AC)), QStringLiteral("pdf"), 81},
        {"three-byte signs, longer extension", QString(300, QChar(0x20AC)), QStringLiteral("xlsx"), 80},
        {"mixed, cut right after a one-byte letter", QString(242, QChar(0x20AC)).prepend(u'a'),
         QStringLiteral("pdf"), 81},
        {"a cut that would end on a dot", QString(80, QChar(0x20AC)) + QStringLiteral(".") + QString(50, QChar(0x20AC)),
         QStringLiteral("pdf"), 80},
    };
    for (const auto &c : cases) {
        const QString name = safeFileName(c.given, c.ext, QStringLiteral("x"));
        const QByteArray bytes = name.toUtf8();
        EXPECT_LE(bytes.size() + 8, 255) << c.name;
        EXPECT_EQ(QString::fromUtf8(bytes), name) << c.name;
        EXPECT_TRUE(name.endsWith(QString(QStringLiteral(".") + c.ext))) << c.name;
        EXPECT_EQ(name.size() - c.ext.size() - 1, c.wantChars) << c.name;
        EXPECT_TRUE(c.given.startsWith(name.left(c.wantChars))) << c.name;
        EXPECT_EQ(safeFileName(name, c.ext, QStringLiteral("x")), name) << c.name << ": cleaning again changes it";
    }
}

// A device name hidden in a long one comes out when the cut drops the rest: it is checked on the
// name as it will be saved.
TEST(SafeFileName, DeviceNamesLeftByTheCutAreStillRefused)
{
    // In the first row the cut at 120 characters leaves NUL and 117 spaces. Trimming those leaves
    // the bare device name, so the check has to come after both steps.
    const struct
    {
        QString given;
        const char *want;
    } cases[] = {
        {QStringLiteral("NUL") + QString(150, u' ') + QStringLiteral("x"), "_NUL.pdf"},
        {QStringLiteral("COM1") + QString(200, u' ') + QStringLiteral("y"), "_COM1.pdf"},
        {QStringLiteral("aux.") + QString(130, u' ') + QStringLiteral("z"), "_aux.pdf"},
        {QStringLiteral("lpt9") + QString(116, u'.') + QStringLiteral("tail"), "_lpt9.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(safeFileName(c.given, QStringLiteral("pdf"), QStringLiteral("x")), QString::fromUtf8(c.want))
            << c.want;
}

} // namespace safe_file_name_test
