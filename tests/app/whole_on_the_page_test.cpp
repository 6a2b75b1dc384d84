// What the walks pass by with the demo's own short names and the accountant's reach, looked at by the
// walks' own judge (walk::coveredOrCut) at 1366 × 800 with the wide rail and the narrow one, in the three
// languages, the director signed in:
// - a page whose title, long subtitle and many actions do not fit on one line: the title keeps its
//   width, the actions wrap, the subtitle goes on to further lines;
// - the day's close with a till whose name is long and whose difference waits: the name, on further
//   lines where it must, and "Difference not approved" beside it read whole, and so does the bank panel
//   when the rail turns after the day is shown;
// - the devices of the staff (settings → devices), a device's platform and version under its name (the
//   director's: the accountant's walks do not reach them);
// - a supplier's card with its purchase orders, the day each was received under its number (the first
//   supplier of the list, which the walks open, has none).
// Each look first makes sure the page shows what it is there for, so it cannot pass on an empty page.
#ifdef ORV_WITH_DEMO

#include "demo_raw_key.h"
#include "demo_rig.h"
#include "instant_pages.h"
#include "layout_checks.h"
#include "walk_checks.h"

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "l10n/tr.h"
#include "shell/page_stack.h"
#include "shell/section_host.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "theme/metrics.h"
#include "widgets/back_row.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/text_line.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace whole_on_the_page_test {

using namespace orv;
using test::waitUntil;
namespace layout = orv::test::layout;

namespace {

// A till named as a firm with branches names it.
const QString kLongTill = QStringLiteral("Asosiy kassa — Chilonzor filiali, 2-qavat");

struct PageRig : layout::ThemeApplied, test::DemoAppRig
{
    PageRig() { window->resize(1366, 800); }

    test::InstantPages instantPages;

    ShellScreen *shell() const { return qobject_cast<ShellScreen *>(screen()); }

    // The section's own page, opened from the rail, nothing pushed over it.
    SectionHost *openSection(const QString &id)
    {
        root().shell().open(id);
        layout::settle();
        SectionHost *host = shell() ? shell()->host(id) : nullptr;
        if (host) {
            host->stack()->popToRoot();
            layout::settle();
        }
        return host;
    }

    template<class W = QWidget> W *shown(const std::function<bool(W *)> &fits) const
    {
        for (W *w : window->findChildren<W *>())
            if (w->isVisible() && fits(w))
                return w;
        return nullptr;
    }

    // Everything the walks' judge finds on the page now shown, with the wide rail and then the narrow
    // one, each fault naming its rail.
    QStringList judged()
    {
        QStringList faults;
        for (const bool wide : {true, false}) {
            root().shell().setWide(wide);
            test::waitForAnimations();
            layout::settle();
            const QString rail = wide ? QStringLiteral("wide rail: ") : QStringLiteral("narrow rail: ");
            for (const QString &f : layout::lasting([&] { return test::walk::coveredOrCut(window.get()); }))
                faults << rail + f;
        }
        return faults;
    }
};

std::string listed(const QStringList &faults)
{
    return code(L10n::lang()).toStdString() + ":\n  " + faults.join(QStringLiteral("\n  ")).toStdString();
}

// A customer's card as a firm with a long name and a long address has it: the name for its title, the
// address and the contract under it, and every action the card offers.
QWidget *cardWithALongHead()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("long-head-page"));
    auto *scroll = lay::scrollArea();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(Space::kPage, Space::kL, Space::kPage, Space::kXxl);
    column->setSpacing(Space::kL);
    column->addWidget(new BackRow);
    std::vector<QWidget *> actions;
    for (const char *key : {"btn.refresh", "btn.print", "btn.excel", "btn.pdf", "btn.add.in", "btn.add.out"})
        actions.push_back(Btn::secondary(orv::tr(key), {}));
    actions.push_back(Btn::primary(orv::tr("btn.pay"), {}));
    column->addWidget(new PageHeader(
        QStringLiteral("«Samarqand Oziq-Ovqat Savdo Markazi» MChJ, Chilonzor filiali"),
        QStringLiteral("Toshkent shahri, Chilonzor tumani, Bunyodkor shoh koʻchasi 42-uy, 3-qavat · "
                       "+998 71 200 45 67 · STIR 305 918 442 · Shartnoma 2025/117, 12.01.2025 dan amalda"),
        std::move(actions)));
    column->addStretch(1);
    scroll->setWidget(inner);
    lay::column(page)->addWidget(scroll);
    return page;
}

class WholeOnThePage : public ::testing::TestWithParam<AppLang>
{};

TEST_P(WholeOnThePage, TheDirectorsHeadsFactsAndStatesReadWholeWithEitherRail)
{
    PageRig rig;
    L10n::setLang(GetParam());
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("direktor")));
    layout::settle();
    // The invitations of the first sign-in are the walks' own matter: the pages stand clear of them.
    if (MeetingBannerView *banners = rig.entry->services().meetings.get().watcher().banners())
        banners->clear();

    // A page's head that does not fit on one line.
    {
        SCOPED_TRACE("a page's long head");
        SectionHost *host = rig.openSection(QStringLiteral("customers"));
        ASSERT_NE(host, nullptr);
        host->stack()->push(cardWithALongHead(), QStringLiteral("long-head"));
        layout::settle();
        auto *head = rig.shown<PageHeader>([](PageHeader *) { return true; });
        ASSERT_NE(head, nullptr);
        auto *title = head->findChild<TextLine *>(QStringLiteral("page-title"));
        auto *subtitle = head->findChild<QWidget *>(QStringLiteral("page-subtitle"));
        ASSERT_TRUE(title && subtitle);
        // The head asks for more than its width: the title, the subtitle and the actions on one line.
        for (const bool wide : {true, false}) {
            rig.root().shell().setWide(wide);
            test::waitForAnimations();
            layout::settle();
            int oneLine = title->sizeHint().width() + Space::kXl;
            for (QWidget *action : head->actions())
                oneLine += action->sizeHint().width() + 8;
            EXPECT_GT(oneLine, head->width()) << (wide ? "wide" : "narrow")
                                              << " rail: the title and the actions fit on one line, nothing gives way";
            EXPECT_GT(textAdvance(subtitle->font(), head->subtitle()), head->width() - title->sizeHint().width())
                << "the subtitle fits beside the actions: nothing to wrap";
        }
        const QStringList faults = rig.judged();
        EXPECT_TRUE(faults.isEmpty()) << listed(faults);
        host->stack()->popToRoot();
        layout::settle();
    }

    // The day's close: a till with a long name and a difference that waits.
    {
        SCOPED_TRACE("the day's close with a long till name");
        FakeData &books = rig.demo->frame().ledger;
        for (AccountRef &box : books.cashboxRefs(test::raw()))
            if (box.id == 1)
                box.name = kLongTill;
        books.refreshAccounts();
        ASSERT_NE(rig.openSection(QStringLiteral("close")), nullptr);
        const auto waiting = [&rig] {
            return rig.shown<TextLine>([](TextLine *t) { return t->text() == orv::tr("day.cash.pendingDiff"); });
        };
        ASSERT_TRUE(waitUntil([&] { return waiting() != nullptr; })) << "the day's close shows no difference waiting";
        ASSERT_TRUE(waitUntil([&] { return rig.shown<QLabel>([](QLabel *t) { return t->text() == kLongTill; }); }))
            << "the day's close does not name the till";
        layout::settle();
        const QStringList faults = rig.judged();
        EXPECT_TRUE(faults.isEmpty()) << listed(faults);
    }

    // The devices of the staff, each platform and version under the device's name.
    {
        SCOPED_TRACE("settings, devices");
        ASSERT_NE(rig.openSection(QStringLiteral("settings")), nullptr);
        rig.click(QStringLiteral("settings-devices"));
        ASSERT_TRUE(waitUntil([&] {
            return rig.shown<TwoLine>([](TwoLine *t) { return t->secondary().contains(QStringLiteral("1.0.0")); });
        })) << "the devices page shows no device's version";
        layout::settle();
        const QStringList faults = rig.judged();
        EXPECT_TRUE(faults.isEmpty()) << listed(faults);
    }

    // A supplier's purchase orders, each with the day it was received.
    {
        SCOPED_TRACE("a supplier's purchase orders");
        ASSERT_NE(rig.openSection(QStringLiteral("suppliers")), nullptr);
        // The supplier of the newest purchase order: the first rows of the list may have none.
        const std::vector<FakePo> &pos = rig.demo->frame().ledger.pos;
        ASSERT_FALSE(pos.empty()) << "the demo has no purchase order";
        const QString key = QStringLiteral("sup-row-") + QString::number(pos.back().suppId);
        QWidget *row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = rig.shown<QWidget>([&](QWidget *w) { return w->objectName() == key; })); }))
            << "the suppliers' list does not show " << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        const QString received = orv::tr("a.sup.receivedAt", {{"date", QString()}}).trimmed();
        ASSERT_TRUE(waitUntil([&] {
            return rig.shown<TwoLine>([&](TwoLine *t) { return t->secondary().startsWith(received); });
        })) << "the supplier's card shows no purchase order received";
        layout::settle();
        const QStringList faults = rig.judged();
        EXPECT_TRUE(faults.isEmpty()) << listed(faults);
    }
}

INSTANTIATE_TEST_SUITE_P(Lang, WholeOnThePage, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

} // namespace
} // namespace whole_on_the_page_test

#endif
