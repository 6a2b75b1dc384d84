#include "api/safe_file_name.h"

#include <gtest/gtest.h>

namespace safe_file_name_test {

using namespace orv;

TEST(SafeFileName, TurnsServerTextIntoABaseName)
{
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
    EXPECT_EQ(safeFileName(QString(300, u'a'), QStringLiteral("pdf"), QStringLiteral("x")).size(), 124);
}

} // namespace safe_file_name_test
