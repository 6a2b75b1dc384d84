// Names and messages from the server are text, never markup: also in the tool tip of a cut line.
#include "widgets/text_line.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace plain_text_test {

using namespace orv;

TEST(PlainText, TheToolTipOfACutLineShowsMarkupAsWritten)
{
    const struct
    {
        QString text;
        bool escaped;
    } cases[] = {
        {QStringLiteral("<b>Bold Trading LLC</b> and a long tail of words that cannot fit"), true},
        {QStringLiteral("<img src=x onerror=alert(1)> a name long enough to be cut in a narrow cell"), true},
        {QStringLiteral("Plain Trading LLC with a long tail of words that cannot fit"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TextLine line(c.text);
        line.resize(60, 20);
        line.show();
        QApplication::processEvents();
        ASSERT_FALSE(line.toolTip().isEmpty()) << "a cut line carries its whole text";
        if (!c.escaped) {
            EXPECT_EQ(line.toolTip(), c.text);
            continue;
        }
        // Rendered as a rich-text document, the tip reads exactly as the name was written.
        QTextDocument shown;
        shown.setHtml(line.toolTip());
        EXPECT_EQ(shown.toPlainText().trimmed(), c.text);
    }
}

} // namespace plain_text_test
