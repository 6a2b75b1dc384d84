// The referral screen's tabs on the demo server: the frame and its tabs, the queue tiles, a review
// decision with its customer id, the policy dialog that keeps its typing, the notification policy's
// changes and the journal's retry.
#include "api/notification_placeholders.h"
#include "api/demo/demo_feature_state.h"
#include "api/models/capabilities.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "referral_fixture.h"
#include "screens/notifications/notify_tab.h"
#include "screens/referral/policy_tab.h"
#include "widgets/titled_card.h"
#include "screens/referral/referral_screen.h"
#include "screens/referral/referrals_tab.h"
#include "screens/referral/rewards_tab.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/field_box.h"
#include "widgets/reason_dialog.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace referral_tabs_test {

using namespace orv;
using namespace orv::test;

// Adds the two steps the tab tests share: waiting until a list stands still, and planting a
// referral that can still be decided.
class ReferralTabs : public ReferralDemoTest
{
protected:
    // A template because the lists hold different row types. The settle() after the wait lets the
    // widgets catch up with the rows before a test looks for buttons by name; the result is false
    // when the wait ran out.
    template<class L> bool listLoaded(L *list)
    {
        const bool ok = waitUntil([&] { return list->hasPage() && !list->isLoading(); });
        settle();
        return ok;
    }

    // A referral waiting for review, added to the demo's table.
    void addPending(qint64 id, std::optional<qint64> customerId)
    {
        awaitTask(api.referrals(ListQuery(1, 25)));
        // Goes in at the end of the table, so a test can change it later through back(). Without a
        // customer the key is still there, as null. The conflict with referral 2 is what makes the
        // conflict line appear.
        frame().features->referral.referrals.push_back(Json{
            {"id", id},
            {"status", "submitted"},
            {"referrer", Json{{"id", 100}, {"full_name", "Qosimov Ilhom"}}},
            {"candidate_name", "Karimov Anvar"},
            {"candidate_phone", "+998902223000"},
            {"customer_id", customerId ? Json(*customerId) : Json(nullptr)},
            {"conflict_with_id", 2},
        });
    }
};

TEST_F(ReferralTabs, TheFrameOffersItsTabsAndStartsEachViewAfresh)
{
    auto *screen = new ReferralScreen(services);
    showRoot(screen);
    std::vector<int> indices;
    for (const auto &[index, label] : screen->offeredTabs())
        indices.push_back(index);
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(indices.back(), 3) << "the notifications come last";
    EXPECT_NE(qobject_cast<RewardsTabView *>(screen->tabView()), nullptr);
    screen->chooseTab(3);
    settle();
    auto *notify = qobject_cast<NotifyTabView *>(screen->tabView());
    ASSERT_NE(notify, nullptr);
    // Moves away from the policy on purpose, so that the check after coming back can tell a fresh
    // view from a kept one.
    notify->chooseSubTab(1);
    settle();
    EXPECT_NE(qobject_cast<NotifyJournalView *>(notify->subView()), nullptr);
    screen->chooseTab(0);
    settle();
    screen->chooseTab(3);
    settle();
    // Asked for again because the earlier pointer belongs to the view that was replaced when tab 0
    // was chosen.
    notify = qobject_cast<NotifyTabView *>(screen->tabView());
    ASSERT_NE(notify, nullptr);
    EXPECT_EQ(notify->subTab(), 0) << "coming back starts on the policy";
    // The switcher counts positions, while chooseTab takes the tab's fixed index. The two part as
    // soon as a tab is missing, so the last position is computed from the number of offered tabs.
    EXPECT_EQ(screen->switcher()->selectedIndex(), int(screen->offeredTabs().size()) - 1);
}

TEST_F(ReferralTabs, ThePolicyTabFollowsTheCapabilitiesButTheShownViewStays)
{
    // Works on a copy of the signed-in user's capabilities and replaces only the features, so the
    // other rights stay as they were.
    Capabilities caps = session.caps();
    Json j = Json::object();
    j["features"] = Json::parse(R"({"referrals": {"policy": true}})");
    caps.features = Capabilities::fromJson(j).features;
    session.setCaps(caps);
    auto *screen = new ReferralScreen(services);
    showRoot(screen);
    ASSERT_EQ(screen->offeredTabs().size(), 4u);
    click(screen, QStringLiteral("ref-tab-2"));
    settle();
    ASSERT_NE(qobject_cast<PolicyTabView *>(screen->tabView()), nullptr);

    // The right goes away with a refresh: the switcher drops the tab and highlights none, the policies
    // stay on screen until another tab is chosen.
    j["features"] = Json::parse(R"({"referrals": {"policy": false}})");
    caps.features = Capabilities::fromJson(j).features;
    session.setCaps(caps);
    // Raised by hand after the new capabilities are stored, so that the screen reads the new ones
    // when it reacts.
    Q_EMIT session.changed();
    settle();
    // The entries left are 0, 1 and 3. The shown tab 2 has no position among them, hence the -1
    // below.
    EXPECT_EQ(screen->offeredTabs().size(), 3u);
    EXPECT_EQ(screen->switcher()->selectedIndex(), -1);
    EXPECT_NE(qobject_cast<PolicyTabView *>(screen->tabView()), nullptr);
    EXPECT_EQ(screen->findChild<QAbstractButton *>(QStringLiteral("ref-tab-2")), nullptr);
    click(screen, QStringLiteral("ref-tab-3"));
    settle();
    EXPECT_NE(qobject_cast<NotifyTabView *>(screen->tabView()), nullptr);
    EXPECT_EQ(screen->switcher()->selectedIndex(), 2) << "index 3 is the last of three entries";
}

// The queue is a filter of the list's query, so the test reads the query as well as the rows:
// tapping sets it, tapping another queue replaces it, and tapping the same one again empties it.
TEST_F(ReferralTabs, QueueTilesCountAndFilterAndTappingTheSelectedOneClearsIt)
{
    auto *tab = new RewardsTabView(services);
    showRoot(tab);
    ASSERT_TRUE(listLoaded(tab->list()));
    auto *payable = tab->findChild<StatTile *>(QStringLiteral("ref-queue-payable"));
    ASSERT_NE(payable, nullptr);
    // A queue the server did not count is taken as 0, the number the tile must show for it.
    const qint64 count = tab->queueCounts().count(QStringLiteral("payable"))
                             ? tab->queueCounts().at(QStringLiteral("payable"))
                             : 0;
    EXPECT_EQ(payable->valueLine()->text(), QString::number(count));

    tab->tapQueue(QStringLiteral("payable"));
    ASSERT_TRUE(listLoaded(tab->list()));
    EXPECT_EQ(tab->list()->query().filters.valueOr(QStringLiteral("queue"), QString()),
              QStringLiteral("payable"));
    // A new filter starts at the first page, because a later page of the old result may not exist
    // in the filtered one.
    EXPECT_EQ(tab->list()->query().page, 1);
    for (const ReferralRewardRow &r : tab->list()->page()->rows)
        EXPECT_EQ(r.settlementStatus, u"payable") << r.id;
    // Found again by name, so the check does not depend on the tile from before the reload still
    // being there.
    EXPECT_TRUE(tab->findChild<StatTile *>(QStringLiteral("ref-queue-payable"))->isSelected());

    tab->tapQueue(QStringLiteral("paid"));
    ASSERT_TRUE(listLoaded(tab->list()));
    EXPECT_EQ(tab->list()->query().filters.valueOr(QStringLiteral("queue"), QString()),
              QStringLiteral("paid"));
    tab->tapQueue(QStringLiteral("paid"));
    ASSERT_TRUE(listLoaded(tab->list()));
    EXPECT_TRUE(tab->list()->query().filters.valueOr(QStringLiteral("queue"), QString()).isEmpty())
        << "an empty filter is not sent";
    EXPECT_TRUE(tab->selectedQueue().isEmpty());
}

// Runs the same referral through four answers to the customer field: left as it was, unreadable,
// changed and emptied. The unreadable one must stay in the dialog with an error, since sending it
// without an id would quietly drop what the user typed.
TEST_F(ReferralTabs, ApprovingAReferralTakesDigitsOrNothingForTheCustomer)
{
    addPending(90, 42);
    auto *tab = new ReferralsTabView(services);
    showRoot(tab);
    ASSERT_TRUE(listLoaded(tab->list()));
    ASSERT_TRUE(tab->canReview());
    EXPECT_NE(tab->findChild<TextLine *>(QStringLiteral("referral-conflict-90")), nullptr);
    EXPECT_EQ(tab->findChild<QAbstractButton *>(QStringLiteral("referral-approve-1")), nullptr)
        << "a decided referral has no decision buttons";

    const struct
    {
        // Null and empty text mean different things here: null leaves the prefilled 42 alone,
        // while the empty text deletes it and the approval goes out without a customer.
        const char *typed;
        bool sent;
        std::optional<qint64> customer;
    } cases[] = {
        {nullptr, true, 42}, // as the row had it
        {"abc", false, std::nullopt},
        {" 17 ", true, 17},
        {"", true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(kept)");
        // Both logs are cleared together, as their entries belong in pairs and the checks below
        // read entry 0 of each.
        api.reviews.clear();
        api.reviewCustomers.clear();
        // The round before may have approved the row, which takes its buttons away. It is put back
        // to submitted with customer 42, and the list is reloaded because the table was changed
        // behind its back.
        frame().features->referral.referrals.back()["status"] = "submitted";
        frame().features->referral.referrals.back()["customer_id"] = 42;
        awaitTask(finished(tab->list()->reload()));
        settle();
        click(tab, QStringLiteral("referral-approve-90"));
        auto *dialog = waitDialog<ApproveReferralDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->field()->text(), QStringLiteral("42"));
        if (c.typed)
            dialog->field()->setText(QString::fromUtf8(c.typed));
        dialog->confirm();
        settle();
        if (!c.sent) {
            // Nothing reached the server, so no answer is waited for; the dialog is closed by hand
            // to free the screen for the next round.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->box()->showsError());
            EXPECT_TRUE(api.reviews.empty());
            dialog->reject();
            settle();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !api.reviews.empty(); }));
        EXPECT_EQ(api.reviews[0].second, QStringLiteral("approve"));
        EXPECT_EQ(api.reviewCustomers[0], c.customer);
        // The review is logged when the call starts, before the demo server has decided, so the
        // end of the action is awaited through its toast.
        ASSERT_TRUE(waitUntil([&] { return toastText() == orv::tr("ref.r.approve.done"); }));
    }
}

// The note is typed in a ReasonDialog, and the action goes through the same review call as an
// approval, only with another word. The missing button at the end shows that the list was read
// again after the decision.
TEST_F(ReferralTabs, RequestingChangesPostsTheNoteAndReloads)
{
    addPending(91, std::nullopt);
    auto *tab = new ReferralsTabView(services);
    showRoot(tab);
    ASSERT_TRUE(listLoaded(tab->list()));
    click(tab, QStringLiteral("referral-changes-91"));
    auto *reason = waitDialog<ReasonDialog>();
    ASSERT_TRUE(reason);
    reason->field()->setPlainText(QStringLiteral("Add the company name"));
    click(reason, QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(waitUntil([&] { return !api.reviews.empty(); }));
    EXPECT_EQ(api.reviews[0].second, QStringLiteral("changes_requested"));
    ASSERT_TRUE(waitUntil([&] { return toastText() == orv::tr("ref.r.changes.done"); }));
    ASSERT_TRUE(listLoaded(tab->list()));
    EXPECT_EQ(tab->findChild<QAbstractButton *>(QStringLiteral("referral-approve-91")), nullptr)
        << "changes requested is no longer pending";
}

TEST_F(ReferralTabs, ThePolicyDialogKeepsItsTypingUntilTheServerTookThePolicy)
{
    auto *tab = new PolicyTabView(services);
    showRoot(tab);
    ASSERT_TRUE(waitUntil([&] { return tab->view()->hasData() && !tab->view()->isLoading(); }));
    // Kept to recognise the reload after the save: a list one longer can only be the new one,
    // while "loaded" is already true of the old list.
    const std::size_t before = tab->view()->data()->size();
    click(tab, QStringLiteral("policy-new"));
    auto *dialog = waitDialog<PolicyDialog>();
    ASSERT_TRUE(dialog);
    // Saving the untouched form must mark both fields at once and stop before the server is asked.
    dialog->save();
    EXPECT_TRUE(dialog->nameBox()->showsError());
    EXPECT_TRUE(dialog->valueBox()->showsError());
    EXPECT_EQ(api.policyCreates, 0);

    dialog->nameField()->setText(QStringLiteral("Spring"));
    dialog->setMode(ReferralMode::OrderTotalPercent);
    dialog->rateField()->setText(QStringLiteral("2,5"));
    // Thrown once, so the first save is refused and the later one, with the same typing, goes
    // through.
    api.policyFailure = std::make_exception_ptr(
        ApiError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Bad dates"), 422));
    // With the server slow, a second press while the first create runs sends nothing.
    frame().options.latency = std::chrono::milliseconds(40);
    dialog->save();
    EXPECT_TRUE(dialog->isSending());
    dialog->save();
    // Waits for both signs, as the error text is empty until the refusal arrives and the dialog
    // must also be free to send again.
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSending() && !dialog->errorText().isEmpty(); }));
    EXPECT_EQ(api.policyCreates, 1) << "one create at a time";
    frame().options.latency = std::chrono::milliseconds(0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Spring"));
    // The field keeps the comma the user typed; the form's conversion to 2.5 goes into the sent
    // draft and is seen in the stored policy at the end.
    EXPECT_EQ(dialog->rateField()->text(), QStringLiteral("2,5"));

    dialog->save();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    // The refused create and this one make two; the press during the first create added nothing.
    EXPECT_EQ(api.policyCreates, 2);
    ASSERT_TRUE(
        waitUntil([&] { return tab->view()->hasData() && tab->view()->data()->size() == before + 1; }));
    EXPECT_EQ(tab->view()->data()->back().rate, QStringLiteral("2.5"));
}

// The server's four-eyes refusal of an activation says so in its own words (the user made the policy),
// not the generic text of the code; another refusal shows the server's message.
TEST_F(ReferralTabs, ASelfApprovalRefusalOfAnActivationSaysSo)
{
    auto *tab = new PolicyTabView(services);
    showRoot(tab);
    ASSERT_TRUE(waitUntil([&] { return tab->view()->hasData() && !tab->view()->isLoading(); }));
    const size_t before = tab->view()->data()->size();
    click(tab, QStringLiteral("policy-new"));
    auto *dialog = waitDialog<PolicyDialog>();
    ASSERT_TRUE(dialog);
    dialog->nameField()->setText(QStringLiteral("Spring"));
    dialog->setMode(ReferralMode::OrderTotalPercent);
    dialog->rateField()->setText(QStringLiteral("2"));
    dialog->save();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    // The list reloads after the dialog closes: wait for the new draft, not for any loaded list.
    ASSERT_TRUE(
        waitUntil([&] { return tab->view()->hasData() && tab->view()->data()->size() == before + 1; }));
    // Copied, because the list may be read again while the activations below run and a reference
    // into it would then dangle.
    const ReferralPolicyModel draft = tab->view()->data()->back();
    ASSERT_TRUE(draft.id);
    const QString key = QStringLiteral("policy-activate-") + QString::number(*draft.id);

    // The first code has a text of its own, which wins over the server's message. The second has
    // none here, so the server's message is shown as it came.
    const struct
    {
        const char *code;
        const char *message;
        QString shown;
    } cases[] = {
        {"SELF_APPROVAL_FORBIDDEN", "Hujjatni tayyorlagan odam uni tasdiqlay olmaydi", orv::tr("ref.err.self")},
        {"POLICY_NOT_DRAFT", "Only a draft policy", QStringLiteral("Only a draft policy")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The toast of the round before would satisfy the wait below at once, and its old text
        // would be compared.
        Toast::hide();
        // Thrown before the demo server is asked, so the policy stays a draft and its activate
        // button is there again for the next case.
        api.activateFailure = std::make_exception_ptr(
            ApiError(QString::fromLatin1(c.code), QString::fromUtf8(c.message), 409));
        click(tab, key);
        auto *confirm = waitDialog<ConfirmDialog>();
        ASSERT_TRUE(confirm);
        confirm->accept();
        ASSERT_TRUE(waitUntil([&] { return Toast::current() != nullptr; }));
        auto *text = Toast::current()->findChild<QLabel *>(QStringLiteral("toast-message"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.shown);
        settle();
    }
    Toast::hide();
}

// The switch is pressed twice. The first change fails and must leave the stored value on screen
// without a reload; the second is accepted and must show the opposite value after exactly one
// reload.
TEST_F(ReferralTabs, SwitchingSendingOffSendsOnlyThatAndAFailureShowsTheStoredValue)
{
    auto *view = new NotifyPolicyView(services);
    showRoot(view);
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading(); }));
    settle();
    ASSERT_TRUE(view->mayManage());
    auto *sending = view->findChild<LabelledSwitch *>(QStringLiteral("notify-enabled"));
    ASSERT_TRUE(sending);
    const bool stored = sending->value();

    api.patchFailure = std::make_exception_ptr(ApiError(QStringLiteral("NETWORK"), QString()));
    click(view, QStringLiteral("notify-enabled"));
    // The change is logged before the failure is thrown, so the log alone does not mean the
    // attempt is over; the view must be free again as well.
    ASSERT_TRUE(waitUntil([&] { return !api.patches.empty() && !view->isBusy(); }));
    settle();
    EXPECT_EQ(api.patches[0].dump(), stored ? R"({"enabled":false})" : R"({"enabled":true})");
    // Looked up again by name, since the widget from before the change may have been rebuilt.
    EXPECT_EQ(view->findChild<LabelledSwitch *>(QStringLiteral("notify-enabled"))->value(), stored);
    EXPECT_EQ(view->reloadCounter(), 0);

    // The planted failure is used up, so the same press now goes through.
    click(view, QStringLiteral("notify-enabled"));
    ASSERT_TRUE(waitUntil([&] { return view->reloadCounter() == 1 && !view->view()->isLoading(); }));
    settle();
    EXPECT_EQ(view->findChild<LabelledSwitch *>(QStringLiteral("notify-enabled"))->value(), !stored);
}

TEST_F(ReferralTabs, AFailedTemplateSaveKeepsTheEditorAndItsText)
{
    auto *view = new NotifyPolicyView(services);
    showRoot(view);
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading(); }));
    ASSERT_FALSE(view->view()->data()->eventCodes.isEmpty());
    const QString event = view->view()->data()->eventCodes.front();
    view->editTemplate(event);
    auto *editor = waitDialog<TemplateEditorDialog>();
    ASSERT_TRUE(editor);
    // The blanks at both ends tell two things apart: the editor must keep them after a failed
    // save, while the change that is sent has them cut.
    editor->field()->setPlainText(QStringLiteral("  {name}, your order is ready  "));
    api.patchFailure =
        std::make_exception_ptr(ApiError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("No"), 422));
    editor->save();
    ASSERT_TRUE(waitUntil([&] { return !api.patches.empty() && !view->isBusy(); }));
    settle();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->field()->toPlainText(), QStringLiteral("  {name}, your order is ready  "));
    editor->save();
    ASSERT_TRUE(waitUntil([&] { return !editor->isVisible(); }));
    // The failed save was logged too, so the accepted change is entry 1.
    ASSERT_EQ(api.patches.size(), 2u);
    Json expected = Json::object();
    // The editor works on the template of the UI language.
    expected["templates"][event.toStdString()][code(L10n::lang()).toStdString()] = "{name}, your order is ready";
    EXPECT_EQ(api.patches[1], expected);
}

// Names are matched by exact case, so {Name} is unknown though {name} is known. An unknown one is
// reported once, however often it occurs, in the order of first appearance. Empty braces, a lone
// brace and braces with blanks inside are ordinary text, and in {{name}} the inner placeholder is
// recognised.
TEST(NotificationPlaceholders, OnlyTheServersPlaceholdersPass)
{
    const struct
    {
        const char *text;
        QStringList unknown;
    } cases[] = {
        {"{company}: {name} {number} {amount} {debt} {due} {as_of} {payment} {details} {advance} {reason} {schedule}", {}},
        {"{foo}", {QStringLiteral("{foo}")}},
        {"{Name} and {foo} and {foo}", {QStringLiteral("{Name}"), QStringLiteral("{foo}")}},
        {"a lone { brace, {} and { name }", {}},
        {"{{name}}", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unknownNotificationPlaceholders(QString::fromUtf8(c.text)), c.unknown) << c.text;
}

// The check runs in the editor before a change is built, so a refused template leaves the log of
// changes empty and the editor open. The second text shows that one unknown name among known ones
// is enough.
TEST_F(ReferralTabs, ATemplateWithAnUnknownPlaceholderIsRefusedBeforeItGoes)
{
    auto *view = new NotifyPolicyView(services);
    showRoot(view);
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading(); }));
    const QString event = view->view()->data()->eventCodes.front();
    view->editTemplate(event);
    auto *editor = waitDialog<TemplateEditorDialog>();
    ASSERT_TRUE(editor);
    auto *problem = editor->findChild<QWidget *>(QStringLiteral("notify-template-error"));
    ASSERT_TRUE(problem);
    for (const char *text : {"{foo}, your order is ready", "{name} owes {debt} {Debt}"}) {
        editor->field()->setPlainText(QString::fromUtf8(text));
        editor->save();
        settle();
        EXPECT_TRUE(editor->isVisible()) << text;
        EXPECT_TRUE(problem->isVisible()) << text;
        EXPECT_TRUE(api.patches.empty()) << "nothing is sent";
    }
    // Only known placeholders are left, and the brace at the end opens nothing, so this text may
    // go.
    editor->field()->setPlainText(QStringLiteral("{company}: {name}, {amount} received. {"));
    EXPECT_FALSE(problem->isVisible()) << "the message goes once the text changes";
    editor->save();
    ASSERT_TRUE(waitUntil([&] { return !editor->isVisible(); }));
    EXPECT_EQ(api.patches.size(), 1u);
}

TEST_F(ReferralTabs, TheJournalRetriesARetryableMessageOnce)
{
    auto *journal = new NotifyJournalView(services);
    showRoot(journal);
    ASSERT_TRUE(listLoaded(journal->list()));
    std::optional<CustomerNotificationRow> retryable;
    for (const CustomerNotificationRow &r : journal->list()->page()->rows) {
        // The pointer turns into a bool here: a row has its retry button exactly when the server
        // marked the message as retryable.
        const bool shown =
            journal->findChild<QAbstractButton *>(QStringLiteral("notify-retry-") + QString::number(r.id));
        EXPECT_EQ(shown, r.retryable) << r.id;
        if (r.retryable && !retryable)
            retryable = r;
    }
    // The demo journal must hold at least one such message, otherwise there is nothing to retry
    // and the test stops here.
    ASSERT_TRUE(retryable);
    journal->retry(*retryable);
    // Called again while the first question is still open. It must not lead to a second retry,
    // which the count of 1 below confirms after a single accept.
    journal->retry(*retryable);
    auto *confirm = waitDialog<ConfirmDialog>();
    ASSERT_TRUE(confirm);
    confirm->accept();
    ASSERT_TRUE(waitUntil([&] { return !journal->isRetrying() && !toastText().isEmpty(); }));
    EXPECT_EQ(api.retries, 1);
    // The status in the toast comes from the server, so the expected text is made with an empty
    // one and compared as a beginning. This works as long as the status stands last in the
    // sentence.
    EXPECT_TRUE(toastText().startsWith(orv::tr("ref.n.retry.done", {{"status", QString()}})));
}

} // namespace referral_tabs_test
