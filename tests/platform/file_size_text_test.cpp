#include "l10n/l10n.h"
#include "platform/file_size_text.h"
#include "support/lang_guard.h"

#include <gtest/gtest.h>

#include <limits>

namespace file_size_text_test {

using namespace orv;
using orv::test::LangGuard;

// A file's size: bytes, then whole kilobytes to the nearest, then megabytes to the nearest tenth; the
// units in the screen's language.
TEST(FileSizeText, BytesThenNearestKilobytesThenTenthsOfMegabytes)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {-5, "0 B"},
        {0, "0 B"},
        {318, "318 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        // 1.02 KB is one kilobyte, not two: sizes round to the nearest, never up.
        {1043, "1 KB"},
        {1535, "1 KB"},
        {1536, "2 KB"},
        {1048063, "1023 KB"},
        // 1 023.5 KB rounds to 1 024 KB, which is written as a megabyte.
        {1048064, "1,0 MB"},
        {1048576, "1,0 MB"},
        {1572864, "1,5 MB"},
        {1625292, "1,5 MB"},
        {1625293, "1,6 MB"},
        {10433331, "9,9 MB"},
        {10433332, "10,0 MB"},
        {1048576LL * 1048576, "1\u00A0048\u00A0576,0 MB"},
        {std::numeric_limits<qint64>::max(), "8\u00A0796\u00A0093\u00A0022\u00A0208,0 MB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    LangGuard g(AppLang::Ru);
    EXPECT_EQ(fileSizeText(318), QStringLiteral("318 Б"));
    EXPECT_EQ(fileSizeText(1043), QStringLiteral("1 КБ"));
    EXPECT_EQ(fileSizeText(1572864), QStringLiteral("1,5 МБ"));
}

} // namespace file_size_text_test
