// Every end of a keyed write in words, on every form that sends one. For each form a user sends a write
// from (the forms of the exactly-once model: money in and out, transfers, refunds, storno, expenses,
// payroll, the receivables pack, the cashier transfer, referral payouts ...) and each way the write can
// end (the server refuses it, keeps it for a second person's approval, keeps it until the owner confirms
// it on the phone, or its answer is lost so nobody knows whether it was booked), the form is opened and
// sent over the real client and a loopback server, and the test reads what the user is shown: the
// form's own text, the toasts and the page that follows the phone. Each end must show the one text the
// keyed-write piece has for it (the refusal's words, the approval notice, the phone's notice or page,
// "not known whether it was booked"), and a form whose fields stay locked must say why. A form that
// tells a lost answer "Failed" in words of its own fails here.
#include "once_model/kinds.h"
#include "once_model/program.h"

#include "app/pending_dialog.h"
#include "fake_clock.h"
#include "instant_pages.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "screens/keyed_write.h"
#include "shell/phone_confirm_screen.h"
#include "widgets/confirm_dialog.h"
#include "widgets/reason_dialog.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace write_end_words_screens {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;
using exactly_once_test::Fault;
using exactly_once_test::Form;
using exactly_once_test::Hold;
using exactly_once_test::Intent;
using exactly_once_test::Kind;
using exactly_once_test::LedgerServer;
using exactly_once_test::ModelApi;
using exactly_once_test::Program;
using exactly_once_test::StoreWeather;

namespace {

const char *const kDemoPassword = "orvanta";
const char *const kRefusalWords = "Sinov: server bu amalni rad etdi";

enum class End { Refused, Approval, Phone, Unknown };

const char *nameOf(End end)
{
    switch (end) {
    case End::Refused:
        return "refused";
    case End::Approval:
        return "queued for approval";
    case End::Phone:
        return "waiting for the phone";
    case End::Unknown:
        return "answer lost";
    }
    return "";
}

// The toasts shown while the form runs.
class Toasts final : public QObject
{
public:
    Toasts() { qApp->installEventFilter(this); }
    ~Toasts() override { qApp->removeEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("toast"))
            if (auto *label = watched->findChild<QWidget *>(QStringLiteral("toast-message")))
                seen << label->property("text").toString();
        return false;
    }
};

// What the user is shown after the press.
struct Told
{
    bool opened = false;
    QString form;
    QStringList toasts;
    bool phonePage = false;
    // The form stayed open after the press.
    bool stillOpen = false;
    // The form is still open and the fields its write made are locked.
    bool locked = false;
    // What reached the server, for a failure's story.
    QStringList requests;

    bool says(const QString &words) const
    {
        if (words.isEmpty())
            return false;
        if (form.contains(words))
            return true;
        for (const QString &t : toasts)
            if (t.contains(words))
                return true;
        return false;
    }
    QString story() const
    {
        return QStringLiteral("form: \"%1\"; toasts: [%2]%3%4; server: %5")
            .arg(form, toasts.join(QStringLiteral(" | ")), phonePage ? QStringLiteral("; phone page") : QString(),
                 locked ? QStringLiteral("; fields locked") : QString(), requests.join(QStringLiteral("; ")));
    }
};

// Answers what the program asks on the way, as a user who means the write would.
void answerQuestions(const Form &form)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        if (!d || !d->isVisible() || d == form.surface)
            continue;
        if (auto *reason = qobject_cast<ReasonDialog *>(d)) {
            reason->field()->setPlainText(form.reason.isEmpty() ? QStringLiteral("Sinov sababi") : form.reason);
            exactly_once_test::kinds_detail::press(reason->findChild<QWidget *>(QStringLiteral("dialog-confirm")));
        } else if (auto *confirm = qobject_cast<ConfirmDialog *>(d)) {
            exactly_once_test::kinds_detail::press(confirm->findChild<QWidget *>(QStringLiteral("dialog-confirm")));
        }
    }
}

// Runs the program until it rests (a page that polls the phone keeps it busy: the rounds end that).
// The toast shown is read at every turn as well: a newer one replaces its text without showing again.
void rest(Program &program, const Form &form, Toasts &toasts)
{
    for (int round = 0; round < 200; ++round) {
        test::settle(4);
        if (QWidget *toast = Toast::current())
            if (auto *label = toast->findChild<QWidget *>(QStringLiteral("toast-message"));
                label && !toasts.seen.contains(label->property("text").toString()))
                toasts.seen << label->property("text").toString();
        answerQuestions(form);
        // A page that follows the owner's phone polls while the owner does not answer: it is what the
        // user is shown, and the program works on under it.
        const bool followsPhone = program.stack && qobject_cast<PhoneConfirmScreen *>(program.stack->top());
        if ((!program.working() || followsPhone) && round > 2)
            return;
        // The client's own waits (a time-out, the pause before a status probe) end on their timers.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

std::optional<Told> run(const Kind &kind, End end)
{
    DemoOptions options;
    options.latency = 0ms;
    options.password = QString::fromLatin1(kDemoPassword);
    LedgerServer server;
    ModelApi api(options);
    api.server = &server;
    if (kind.prepare)
        kind.prepare(api);
    std::mt19937_64 rng(93);
    int tag = 1;
    const std::vector<Intent> intents = kind.intents(api, rng, tag);
    if (intents.empty())
        return std::nullopt;
    MemorySecureStore memory;
    StoreWeather weather;
    Told told;
    {
        Program program(api, memory, weather, server);
        exactly_once_test::runningProgram() = &program;
        if (!program.start(kind.login, QString::fromLatin1(kDemoPassword), QStringLiteral("284719")))
            return std::nullopt;
        test::settle(4);
        std::optional<Form> form = kind.open(program, intents.front());
        if (form) {
            told.opened = true;
            server.phonePolls = 1000;
            switch (end) {
            case End::Refused:
                server.refuseNext = QString::fromUtf8(kRefusalWords);
                break;
            case End::Approval:
                server.holdNext = Hold::Approval;
                break;
            case End::Phone:
                server.holdNext = Hold::Phone;
                break;
            case End::Unknown:
                // The write is booked and its answer lost; every request after it finds the network down,
                // so neither a retry nor the status check learns what became of it.
                server.faults.push_back(Fault::Lost);
                for (int i = 0; i < 60; ++i)
                    server.faults.push_back(Fault::Down);
                break;
            }
            Toasts toasts;
            if (!form->submit && form->surface && !form->submitName.isEmpty())
                form->submit = form->surface->findChild<QWidget *>(form->submitName);
            exactly_once_test::kinds_detail::press(form->submit);
            rest(program, *form, toasts);
            told.toasts = toasts.seen;
            if (kind.isOpen(*form)) {
                told.stillOpen = true;
                told.form = kind.shown ? kind.shown(*form) : QString();
                if (form->surface)
                    for (const KeyedWrite *w : form->surface->findChildren<KeyedWrite *>())
                        told.locked = told.locked || w->inputsLocked();
            }
            if (program.stack)
                told.phonePage = qobject_cast<PhoneConfirmScreen *>(program.stack->top()) != nullptr;
        }
        told.requests = server.events;
        exactly_once_test::runningProgram() = nullptr;
        program.end();
    }
    test::drain(200);
    api.reap();
    Toast::hide();
    return told;
}

bool holds(const Kind &kind, Hold hold)
{
    return std::find(kind.holds.begin(), kind.holds.end(), hold) != kind.holds.end();
}

} // namespace

TEST(EveryEndInWords, EachFormShowsTheOneTextOfEachEnd)
{
    KeyedWrite::setCheckInterval(1ms);
    PendingDialog::setRecheckInterval(1ms);
    PhoneConfirmScreen::setDefaultPollInterval(1ms);
    LangGuard lang(AppLang::Uz);
    InstantPages instantPages;
    FakeClock clock(QDateTime(QDate(2026, 3, 18), QTime(10, 30)));

    // The words the keyed-write piece has for each end (WriteReport::text), and the approval's notice.
    const QString unknown = orv::tr("c.write.unknown");
    const QStringList approvalWords{orv::tr("appr.sent.toast"), orv::tr("pending.approval"),
                                    orv::tr("c.err.PENDING_APPROVAL")};
    const QStringList phoneWords{orv::tr("acc.pc.sent"), orv::tr("ct.phone")};
    const QString only = qEnvironmentVariable("ORV_END_KIND");
    // Pairs that still show no words of their end (open faults, listed so the rest stays guarded). Each
    // is checked to still fail, so a mend has to take it off this list.
    const QSet<QString> open{};
    int ran = 0;
    for (const Kind &kind : exactly_once_test::kinds()) {
        if (!only.isEmpty() && only != QLatin1String(kind.name))
            continue;
        std::vector<End> ends{End::Refused, End::Unknown};
        if (holds(kind, Hold::Approval))
            ends.push_back(End::Approval);
        if (holds(kind, Hold::Phone))
            ends.push_back(End::Phone);
        for (const End end : ends) {
            SCOPED_TRACE(std::string(kind.name) + " / " + nameOf(end));
            const std::optional<Told> told = run(kind, end);
            ASSERT_TRUE(told && told->opened) << "the form did not open";
            ++ran;
            const QString pair = QString::fromLatin1(kind.name) + QStringLiteral(" / ") + QString::fromLatin1(nameOf(end));
            if (open.contains(pair)) {
                const bool toldNow = end == End::Unknown ? told->says(unknown)
                                                         : told->phonePage || told->says(phoneWords.front()) ||
                                                               told->says(phoneWords.back());
                const bool reasoned = !told->locked || !told->form.trimmed().isEmpty();
                EXPECT_FALSE(toldNow && reasoned) << "mended: take it off the open list";
                continue;
            }
            switch (end) {
            case End::Refused:
                EXPECT_TRUE(told->says(QString::fromUtf8(kRefusalWords))) << told->story().toStdString();
                break;
            case End::Unknown:
                EXPECT_TRUE(told->says(unknown)) << told->story().toStdString();
                break;
            case End::Approval:
                EXPECT_TRUE(std::any_of(approvalWords.begin(), approvalWords.end(),
                                        [&](const QString &w) { return told->says(w); }))
                    << told->story().toStdString();
                break;
            case End::Phone:
                // A form that stays open says it on itself. One that closes on the write was opened over a
                // page stack: the page that follows the phone goes on it (the phone's words in a toast are
                // for a form no stack holds, where no page can follow).
                if (told->stillOpen)
                    EXPECT_TRUE(std::any_of(phoneWords.begin(), phoneWords.end(),
                                            [&](const QString &w) { return told->says(w); }))
                        << told->story().toStdString();
                else
                    EXPECT_TRUE(told->phonePage) << "no page follows the phone: " << told->story().toStdString();
                break;
            }
            // Fields a write keeps locked say why, on the form itself (a toast goes away).
            if (told->locked) {
                EXPECT_FALSE(told->form.trimmed().isEmpty()) << "fields locked without a reason: "
                                                             << told->story().toStdString();
            }
        }
    }
    EXPECT_GT(ran, 0) << "no form ran";
    KeyedWrite::setCheckInterval(2000ms);
    PendingDialog::setRecheckInterval(3000ms);
    PhoneConfirmScreen::setDefaultPollInterval(PhoneConfirmScreen::kPollInterval);
}

} // namespace write_end_words_screens
