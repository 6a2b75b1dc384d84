#pragma once

#include "screens/period_demo_fixture.h"
#include "screens/settings/settings_screen.h"
#include "api/models/face.h"
#include "widgets/orv_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace orv::test {

// The demo server with a settings screen (or one of its sections) standing in the page stack.
class SettingsDemoTest : public PeriodDemoTest
{
protected:
    // The app always binds a face check; here it passes at once, so writes behind the face gate run.
    static QCoro::Task<std::optional<FaceTicket>> passingFace(const Clock *clock)
    {
        co_return FaceTicket{QStringLiteral("settings-face-ticket"), clock->now().addSecs(300)};
    }

    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        const Clock *c = &clock;
        api.setOnFaceRequired([c](FaceRequirement) { return passingFace(c); });
    }

    SettingsScreen *openSettings(SettingsHooks hooks = {})
    {
        auto *screen = new SettingsScreen(services, &shell, std::move(hooks));
        showRoot(screen);
        return screen;
    }

    template<class W> W *openSection(W *section)
    {
        showRoot(section);
        return section;
    }

    template<class D> D *waitDialog()
    {
        D *d = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (d = visibleDialog<D>()) != nullptr; }));
        settle();
        return d;
    }

    static void press(QWidget *root, const QString &key)
    {
        settle();
        auto *b = root ? root->findChild<QAbstractButton *>(key) : nullptr;
        ASSERT_NE(b, nullptr) << key.toStdString();
        ASSERT_TRUE(b->isEnabled()) << key.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        settle();
    }

    static void type(QWidget *root, const QString &key, const QString &text)
    {
        settle();
        auto *f = root ? root->findChild<QLineEdit *>(key) : nullptr;
        ASSERT_NE(f, nullptr) << key.toStdString();
        f->clear();
        // QTest types ASCII only; other letters go in as the field's own input.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(f, text);
        else
            f->insert(text);
    }

    // The menu ids in their order.
    static QStringList menuIds(const SettingsScreen *screen)
    {
        QStringList out;
        for (const SettingsItem &i : screen->items())
            out << i.id;
        return out;
    }
};

} // namespace orv::test
