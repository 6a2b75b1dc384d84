// Every intended write is applied exactly once, whatever the user presses and whatever the network and
// the secure store do. A seeded model plays random sequences: a stand-in user works the program's real
// forms (press, double press, Escape and close while a send runs, a close from outside, a language
// switch, a restart of the program, a money entry saved as a server draft and posted from it, a draft
// left behind by a lost deletion continued again) and answers the program's own dialogs (the question
// after an earlier write turned out booked or waiting, the unsaved-input question, the pending dialog
// after a restart), while the network loses answers, goes down or keeps a write "in progress", the
// server keeps a write for a second person's approval or until the owner confirms it on the phone, and
// the secure store fails reads, fails writes or is locked at start. The server books writes on the
// demo's books over real sockets. After each sequence: no intent applied twice, no "Done" shown without
// a booking, no key that went with a second request, nothing the user was told "Done" missing on the
// server, and every write booked but never told still held by the program.
//
// Nothing waits on the clock: the model runs the program until its own events (an answer on a socket,
// a timer of its own) bring what it waits for, and the program's waits are shortened to a millisecond.
//
// Each run takes a fresh seed and prints it; ORV_MODEL_SEED reruns one, ORV_MODEL_SEQUENCES sets how
// many sequences run (200 by default; ask for more), ORV_MODEL_FIRST the number of the first (every
// sequence draws from its own seed and number, so a failing one reruns alone), the kinds take turns so
// every kind runs in every run, ORV_MODEL_KIND runs one kind, ORV_MODEL_VERBOSE prints what each
// sequence did, ORV_MODEL_WITHOUT leaves store faults out ("unreadable,unwritable,locked") to look at
// one fault at a time. Every kind and every fault runs otherwise.
#include "once_model/kinds.h"
#include "once_model/program.h"

#include "app/pending_dialog.h"
#include "fake_clock.h"
#include "instant_pages.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "screens/keyed_write.h"
#include "theme/glyphs.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/reason_dialog.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace exactly_once_test {

namespace {

// A text key's words in every language (a dialog made before a language switch keeps its words).
QStringList wordsOf(const char *key)
{
    QStringList out;
    const AppLang saved = L10n::lang();
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        L10n::setLang(lang);
        out << orv::tr(key);
    }
    L10n::setLang(saved);
    return out;
}

std::optional<quint64> envNumber(const char *name)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const quint64 n = value.toULongLong(&ok);
    return ok ? std::optional<quint64>(n) : std::nullopt;
}

const char *const kPassword = "orvanta";

// Every toast the program shows, as the user reads it: its text and whether it reports a success.
class ToastWatch final : public QObject
{
public:
    struct Seen
    {
        QString text;
        bool success = false;
    };

    ToastWatch() { qApp->installEventFilter(this); }
    ~ToastWatch() override { qApp->removeEventFilter(this); }

    std::vector<Seen> take() { return std::exchange(m_seen, {}); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("toast")) {
            auto *label = watched->findChild<QWidget *>(QStringLiteral("toast-message"));
            m_seen.push_back(Seen{label ? label->property("text").toString() : QString(),
                                  watched->property("glyph").toInt() == int(Glyph::CheckCircle)});
        }
        return false;
    }

private:
    std::vector<Seen> m_seen;
};

class Sequence
{
public:
    Sequence(const Kind &kind, std::mt19937_64 &rng, int &nextTag, QStringList without)
        : m_kind(kind)
        , m_rng(rng)
        , m_without(std::move(without))
        , m_api(demoOptions())
    {
        m_api.server = &m_server;
        if (m_kind.prepare)
            m_kind.prepare(m_api);
        m_intents = m_kind.intents(m_api, m_rng, nextTag);
        m_nextTag = &nextTag;
        m_booked = wordsOf("c.write.bookedTitle");
        m_queuedQuestion = wordsOf("c.write.queuedTitle");
        m_closeQuestion = wordsOf("dirty.title");
        m_doneWords = wordsOf("pending.done");
        // What tells the user a write was taken and waits for a second person or the owner's phone.
        for (const char *key : {"appr.sent.toast", "pending.approval", "c.err.PENDING_APPROVAL", "acc.pc.sent", "ct.phone"})
            m_queuedWords << wordsOf(key);
        // This sequence's server and network: how soon the approver decides, how long the owner takes
        // to confirm on the phone, whether the money form's deletions of its drafts are lost.
        m_server.approveEvery = pick(3) == 0 ? 0 : 3 + pick(6);
        m_server.phonePolls = pick(4);
        m_api.loseDeletions = pick(2) == 0;
    }

    ~Sequence()
    {
        if (runningProgram() && !m_programs.empty() && runningProgram() == m_programs.back().get())
            runningProgram() = nullptr;
        m_form.reset();
        for (auto &p : m_programs)
            if (!p->dead())
                p->end();
        drain(200);
        m_api.reap();
    }

    void play()
    {
        if (m_intents.empty()) {
            failures << QStringLiteral("the demo offers nothing to do for this kind");
            return;
        }
        if (!startProgram()) {
            failures << QStringLiteral("the program did not start");
            return;
        }
        for (std::size_t i = 0; i < m_intents.size(); ++i) {
            for (int step = 0; step < 8 && !m_intents[i].satisfied; ++step)
                act(i);
            // Told it waits for someone, on a form still open: a user who took it for a failure presses
            // again. Nothing more may be booked for it.
            if (m_intents[i].queued && m_form && m_formIntent == i && m_kind.isOpen(*m_form) && pick(2) == 0) {
                log << QStringLiteral("press again after the wait");
                kinds_detail::press(submitOf(*m_form));
                settleUi();
                observe();
            }
            closeForm();
        }
        // Drafts a lost deletion left on the server after their entries were posted: the user continues
        // some of them, as they are or with another amount (a new entry of its own).
        if (m_kind.leftover)
            continueLeftovers();
        // The network heals and the keyring opens; the user finishes what is left.
        m_phase = Phase::Finishing;
        m_server.heal();
        m_weather = StoreWeather();
        if (pick(3) == 0)
            restart();
        for (std::size_t i = 0; i < m_intents.size(); ++i) {
            for (int step = 0; step < 30 && !m_intents[i].satisfied; ++step)
                press(i, false);
            if (!m_intents[i].satisfied)
                failures << QStringLiteral("intent %1 never went through: %2")
                                .arg(m_intents[i].tag)
                                .arg(m_form && m_kind.shown ? m_kind.shown(*m_form) : QStringLiteral("no form"));
            closeForm();
        }
        settleUi();
        judge();
    }

    QStringList failures;
    QStringList log;

    // What reached the server: each key with the intent its request stands for, and whether it was
    // booked, in the order the keys first came.
    QString serverStory() const
    {
        QStringList lines;
        for (const LedgerServer::Sent &sent : m_server.sent()) {
            const std::optional<std::size_t> i = intentOfBody(sent.body);
            lines << QStringLiteral("%1 %2 %3")
                         .arg(sent.key.right(8))
                         .arg(i ? QStringLiteral("intent %1").arg(m_intents[*i].tag) : QStringLiteral("-"))
                         .arg(m_server.booked(sent.key) ? QStringLiteral("booked") : QStringLiteral("not booked"));
        }
        for (const LedgerServer::Booking &b : m_server.bookings())
            if (b.key.isEmpty())
                lines << QStringLiteral("keyless %1").arg(QString::fromUtf8(b.body));
        if (qEnvironmentVariableIsSet("ORV_MODEL_VERBOSE"))
            lines << QStringLiteral("\n  requests: ") + m_server.events.join(QStringLiteral("; "));
        return lines.join(QStringLiteral("; "));
    }

private:
    static DemoOptions demoOptions()
    {
        DemoOptions o;
        o.latency = 0ms;
        o.password = QString::fromLatin1(kPassword);
        return o;
    }

    int pick(int n) { return int(m_rng() % quint64(n)); }

    // The drafts of posted intents a lost deletion left on the server: some are continued, as they are
    // (the program must show the entry booked and send nothing) or with another amount and comment, a
    // new entry the user means (it goes only as a new operation, under a key of its own).
    void continueLeftovers()
    {
        const std::size_t count = m_intents.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!m_intents[i].satisfied || !m_kind.hasLeftover(m_api, m_intents[i]) || pick(2) == 0)
                continue;
            closeForm();
            std::size_t target = i;
            if (pick(2) == 0) {
                Intent fresh;
                fresh.tag = (*m_nextTag)++;
                fresh.amount = m_intents[i].amount + Money::som(1 + pick(900));
                for (const Intent &other : m_intents)
                    if (other.amount == fresh.amount)
                        fresh.amount += Money::som(1000);
                m_intents.push_back(fresh);
                target = m_intents.size() - 1;
            }
            const Intent posted = m_intents[i];
            const Intent *retyped = target == i ? nullptr : &m_intents[target];
            log << QStringLiteral("continue the draft of intent %1%2")
                       .arg(posted.tag)
                       .arg(retyped ? QStringLiteral(" as intent %1").arg(retyped->tag) : QString());
            m_form = m_kind.leftover(program(), posted, retyped);
            m_formIntent = target;
            if (!m_form)
                continue;
            m_form->submitName = m_form->submit ? m_form->submit->objectName() : QString();
            settleUi();
            observe();
            for (int step = 0; step < 3 && m_form && m_kind.isOpen(*m_form) && !m_intents[target].satisfied; ++step) {
                m_form->pressed = true;
                log << QStringLiteral("press");
                kinds_detail::press(submitOf(*m_form));
                settleUi();
                observe();
            }
            // The same draft again is no new entry: shown booked, nothing went.
            if (target == i && m_form && m_kind.isOpen(*m_form) && m_kind.shown)
                log << QStringLiteral("[%1]").arg(m_kind.shown(*m_form));
            closeForm();
        }
    }

    // Whether the server keeps a write of this intent for an approval or the owner's phone.
    bool keptFor(std::size_t i) const
    {
        for (const LedgerServer::Sent &s : m_server.sent())
            if (m_server.isKept(s.key) && intentOfBody(s.body) == i)
                return true;
        return false;
    }

    // The program told the user the intent's write was taken and waits for someone: the server must hold
    // it (or have booked it since).
    void seenQueued(std::size_t i, const char *how)
    {
        if (m_intents[i].satisfied)
            return;
        if (!keptFor(i) && countBookings(i) == 0)
            failures << QStringLiteral("intent %1 %2, but the server holds nothing of it")
                            .arg(m_intents[i].tag)
                            .arg(QString::fromLatin1(how));
        log << QStringLiteral("intent %1 %2").arg(m_intents[i].tag).arg(QString::fromLatin1(how));
        m_intents[i].satisfied = true;
        m_intents[i].queued = true;
    }

    // Whether a write flies: the session counts it.
    bool sending() { return !m_programs.empty() && !program().dead() && program().session.busy() > 0; }

    // Until the program has nothing under way at all (writes, the checks that follow them, the pages
    // that poll a phone) and every question is answered: what a person who waits a while sees.
    void quiet()
    {
        for (int round = 0; round < kRestRounds; ++round) {
            settleUi();
            if (m_programs.empty() || program().dead() || !program().working())
                return;
            nextEvent();
        }
        failures << QStringLiteral("the program never came to rest");
    }

    Program &program() { return *m_programs.back(); }

    bool startProgram()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_programs.push_back(std::make_unique<Program>(m_api, m_memory, m_weather, m_server));
            runningProgram() = &program();
            if (program().start(m_kind.login, QString::fromLatin1(kPassword), QStringLiteral("284719"))) {
                settleUi();
                return true;
            }
            // The keyring was locked: the program said so; the user opens it and starts again.
            log << QStringLiteral("locked store");
            m_weather.locked = false;
            program().end();
        }
        return false;
    }

    void restart()
    {
        log << (program().session.busy() > 0 ? QStringLiteral("restart while sending") : QStringLiteral("restart"));
        // A person takes longer than the program's own short waits before they end it: what those were
        // to show is shown first.
        quiet();
        observe();
        m_form.reset();
        program().end();
        settleUi();
        m_weather.locked = pick(4) == 0 && !m_without.contains(QStringLiteral("locked"));
        if (pick(3) == 0 && !m_without.contains(QStringLiteral("unreadable"))) {
            m_weather.keptReadsFail = 1 + pick(3);
            log << QStringLiteral("(kept lists unreadable for %1 reads)").arg(m_weather.keptReadsFail);
        }
        if (!startProgram())
            failures << QStringLiteral("the program did not start again");
    }

    // --- What the user does.

    void act(std::size_t i)
    {
        const int roll = pick(100);
        if (roll < 6) {
            log << QStringLiteral("close");
            closeForm();
        } else if (roll < 10) {
            log << QStringLiteral("close from outside");
            if (m_form)
                m_kind.closeOutside(*m_form);
            settleUi();
            observe();
        } else if (roll < 14) {
            restart();
        } else if (roll < 17) {
            log << QStringLiteral("language");
            L10n::setLang(static_cast<AppLang>(pick(3)));
        } else if (roll < 22) {
            log << QStringLiteral("store faults");
            if (pick(2)) {
                if (!m_without.contains(QStringLiteral("unreadable")))
                    m_weather.keptReadsFail = 1 + pick(3);
            } else if (!m_without.contains(QStringLiteral("unwritable"))) {
                m_weather.keptWritesFail = 1 + pick(3);
            }
        } else if (roll < 26) {
            log << QStringLiteral("wait");
            quiet();
            observe();
        } else if (roll < 34) {
            pressThenClose(i);
        } else {
            press(i, roll < 50);
        }
    }

    void plantFaults()
    {
        const int roll = pick(10);
        if (roll < 4)
            return;
        // The server keeps the write for a second person's approval or the owner's phone.
        if (!m_kind.holds.empty() && pick(3) == 0) {
            m_server.holdNext = m_kind.holds[std::size_t(pick(int(m_kind.holds.size())))];
            log << (m_server.holdNext == Hold::Approval ? QStringLiteral("(kept for approval)")
                                                        : QStringLiteral("(kept for the phone)"));
            return;
        }
        const int n = 1 + pick(4);
        if (roll < 6) {
            log << QStringLiteral("(%1 lost)").arg(n);
            for (int k = n; k > 0; --k)
                m_server.faults.push_back(Fault::Lost);
        } else if (roll < 8) {
            log << QStringLiteral("(%1 down)").arg(n);
            for (int k = n; k > 0; --k)
                m_server.faults.push_back(Fault::Down);
        } else {
            m_server.slowNext = true;
            m_server.slowFor = 1 + n * 2;
            m_server.vagueWords = pick(3) == 0;
            log << QStringLiteral("(slow for %1%2)").arg(m_server.slowFor).arg(m_server.vagueWords ? ", vague" : "");
        }
    }

    // Opens the intent's form when none of it is open (another intent's form is closed first).
    bool ensureForm(std::size_t i)
    {
        if (m_form && m_formIntent != i)
            closeForm();
        if (m_form && !m_kind.isOpen(*m_form))
            m_form.reset();
        if (m_form)
            return true;
        m_form = m_kind.open(program(), m_intents[i]);
        if (m_form && m_form->submit)
            m_form->submitName = m_form->submit->objectName();
        m_formIntent = i;
        settleUi();
        observe();
        return m_form.has_value();
    }

    // A write sent without a key: before sending it again the user looks at the list, as the program
    // asks (a second card would stand there). Whether it stands there.
    bool seenInList(std::size_t i)
    {
        if (!m_kind.keyless || countBookings(i) == 0)
            return false;
        log << QStringLiteral("intent %1 seen in the list").arg(m_intents[i].tag);
        m_intents[i].satisfied = true;
        closeForm();
        return true;
    }

    void press(std::size_t i, bool twice)
    {
        if (seenInList(i) || !ensureForm(i))
            return;
        log << (twice ? QStringLiteral("double press") : QStringLiteral("press"));
        if (m_phase == Phase::Playing)
            plantFaults();
        Form &form = *m_form;
        form.pressed = true;
        QPointer<QWidget> submit = submitOf(form);
        kinds_detail::press(submit);
        if (twice)
            kinds_detail::press(submit);
        settleUi();
        observe();
    }

    // The form's send button as it stands now.
    static QWidget *submitOf(Form &form)
    {
        if (!form.submit && form.surface && !form.submitName.isEmpty())
            form.submit = form.surface->findChild<QWidget *>(form.submitName);
        return form.submit;
    }

    // A press, then at once Escape or the window's close button while the send runs.
    void pressThenClose(std::size_t i)
    {
        if (seenInList(i) || !ensureForm(i))
            return;
        const bool escape = pick(2) == 0;
        log << (escape ? QStringLiteral("press, Escape") : QStringLiteral("press, close button"));
        plantFaults();
        m_form->pressed = true;
        kinds_detail::press(submitOf(*m_form));
        if (m_form && m_form->surface && !m_form->page) {
            m_form->userClosing = true;
            if (escape)
                QTest::keyClick(m_form->surface, Qt::Key_Escape);
            else
                m_form->surface->close();
            noteRest();
        }
        settleUi();
        observe();
    }

    // A form that stays open after the user's close, with no question about it, rests while its send
    // runs: the close did not happen, and if the form goes later it went by itself.
    void noteRest()
    {
        if (!m_form || m_form->page || !m_kind.isOpen(*m_form))
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            const bool asksToClose = d && ((qobject_cast<ConfirmDialog *>(d) && m_closeQuestion.contains(d->windowTitle())) ||
                                           d->findChild<QWidget *>(QStringLiteral("leave-discard")));
            if (asksToClose && d->isVisible())
                return;
        }
        m_form->userClosing = false;
    }

    // The user leaves the form: Cancel (Escape) and, asked about unsaved input, yes; a form that rests
    // while its send runs is waited for.
    void closeForm()
    {
        for (int attempt = 0; attempt < 20 && m_form; ++attempt) {
            if (!m_kind.isOpen(*m_form)) {
                m_form.reset();
                break;
            }
            m_form->userClosing = true;
            m_kind.closeByUser(*m_form);
            noteRest();
            settleUi(true);
            observe();
        }
        if (m_form) {
            m_kind.closeOutside(*m_form);
            settleUi();
            observe();
            m_form.reset();
        }
    }

    // --- What the user sees and answers.

    // Runs the program until no write is in flight and every question is answered: while a write flies
    // it waits for the program's next event (an answer on a socket, a timer of its own), never for a time.
    void settleUi(bool closing = false)
    {
        for (int round = 0; round < kRestRounds; ++round) {
            settle(4);
            const bool answered = answerDialogs(closing);
            const bool busy = sending();
            if (!busy && !answered && round > 2)
                return;
            if (busy)
                nextEvent();
        }
        failures << QStringLiteral("the program never came to rest");
    }

    // Runs the program's next event. While a question stands that the user did not answer, the program
    // may wait on it and no event of its own would come: then a turn runs only what is posted, and the
    // bound on turns ends the wait.
    void nextEvent()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            if (d && d->isVisible() && !(m_form && d == m_form->surface)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                return;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    // Answers the questions shown now, as the user would; whether any was answered.
    bool answerDialogs(bool closing)
    {
        bool any = false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            if (!d || !d->isVisible() || (m_form && d == m_form->surface))
                continue;
            if (auto *pending = qobject_cast<PendingDialog *>(d)) {
                any = answerPending(pending) || any;
            } else if (auto *reason = qobject_cast<ReasonDialog *>(d)) {
                if (m_form && !m_form->reason.isEmpty()) {
                    reason->field()->setPlainText(m_form->reason);
                    kinds_detail::press(reason->findChild<QWidget *>(QStringLiteral("dialog-confirm")));
                } else {
                    reason->reject();
                }
                any = true;
            } else if (auto *confirm = qobject_cast<ConfirmDialog *>(d)) {
                answerConfirm(confirm, closing);
                any = true;
            } else if (QWidget *discard = d->findChild<QWidget *>(QStringLiteral("leave-discard"))) {
                // Leaving a money form with typed input: discard it, or stay.
                const bool leave = closing || pick(2) == 0;
                log << (leave ? QStringLiteral("leave question: discard") : QStringLiteral("leave question: stay"));
                if (!leave && m_form)
                    m_form->userClosing = false;
                kinds_detail::press(leave ? discard : d->findChild<QWidget *>(QStringLiteral("leave-stay")));
                any = true;
            }
        }
        return any;
    }

    void answerConfirm(ConfirmDialog *confirm, bool closing)
    {
        const QString title = confirm->windowTitle();
        auto *textLabel = confirm->findChild<QWidget *>(QStringLiteral("dialog-text"));
        const QString text = textLabel ? textLabel->property("text").toString() : QString();
        bool yes = false;
        if (m_booked.contains(title) || m_queuedQuestion.contains(title)) {
            // "Your earlier … was booked" (or "… waits for approval"): the user knows their writes by
            // their amounts (or names).
            const bool waits = m_queuedQuestion.contains(title);
            bool mine = false;
            bool named = false;
            for (std::size_t j = 0; j < m_intents.size(); ++j) {
                if (!text.contains(Fmt::som(m_intents[j].amount)) && !kinds_detail::tagged(m_intents[j], text))
                    continue;
                named = true;
                // A write the server holds for someone is told as waiting; one it booked as booked.
                if (waits || (keptFor(j) && countBookings(j) == 0))
                    seenQueued(j, "shown as waiting");
                else
                    seenDone(j, "shown as booked");
                mine = mine || (m_form && j == m_formIntent);
            }
            // A question that names no write: the user looks at the list before answering.
            if (!named && m_form && countBookings(m_formIntent) > 0) {
                log << QStringLiteral("intent %1 seen in the list").arg(m_intents[m_formIntent].tag);
                m_intents[m_formIntent].satisfied = true;
                mine = true;
            }
            yes = !mine;
            log << (yes ? QStringLiteral("booked question: a new one") : QStringLiteral("booked question: mine"));
        } else if (m_closeQuestion.contains(title)) {
            yes = closing || pick(2) == 0;
            log << (yes ? QStringLiteral("close question: close") : QStringLiteral("close question: stay"));
            // Staying withdraws the close: if the form goes now, it went by itself.
            if (!yes && m_form)
                m_form->userClosing = false;
        } else {
            log << QStringLiteral("question \"%1\": no").arg(title);
        }
        kinds_detail::press(confirm->findChild<QWidget *>(yes ? QStringLiteral("dialog-confirm") : QStringLiteral("dialog-cancel")));
    }

    // The pending dialog after an unlock: a row found done is the user's write done; one not done is
    // sent again or discarded; then the dialog is closed.
    bool answerPending(PendingDialog *dialog)
    {
        std::vector<int> rows;
        for (QWidget *row : dialog->findChildren<QWidget *>()) {
            const QString name = row->objectName();
            if (name.startsWith(QStringLiteral("pending-state-")))
                rows.push_back(name.mid(QStringLiteral("pending-state-").size()).toInt());
        }
        for (const int id : rows) {
            // The row names its command by a number; the session knows the key behind it.
            const QString key = KeyedWriteTestAccess::offeredKey(program().session, id).value_or(QString());
            const QString name = QString::number(id);
            const PendingState state = dialog->state(id);
            if (state == PendingState::Done || state == PendingState::Approval) {
                const std::optional<std::size_t> j = intentOfKey(key);
                if (!j)
                    failures << QStringLiteral("the pending dialog shows %1 done, a key the server never saw").arg(key);
                else
                    seenDone(*j, "shown done in the pending dialog");
            }
            // A row still not done after a resend (its answer lost too) is met again: sent once more or
            // discarded, as a user who tries twice.
            for (int round = 0; round < 2 && dialog->isVisible() && dialog->state(id) == PendingState::NotDone &&
                                !dialog->isDiscarded(id) && !dialog->isSending(id);
                 ++round) {
                const bool resend = pick(3) != 0;
                log << (resend ? QStringLiteral("pending: resend") : QStringLiteral("pending: discard"));
                auto *button = dialog->findChild<QWidget *>((resend ? QStringLiteral("pending-resend-")
                                                                    : QStringLiteral("pending-discard-")) + name);
                if (!button)
                    button = dialog->findChild<QWidget *>(QStringLiteral("pending-discard-") + name);
                kinds_detail::press(button);
                settle(4);
                if (resend && dialog->isVisible() &&
                    (dialog->state(id) == PendingState::Done || dialog->state(id) == PendingState::Approval)) {
                    if (const std::optional<std::size_t> j = intentOfKey(key))
                        seenDone(*j, "resent from the pending dialog");
                }
            }
        }
        waitOn([dialog] { return dialog->closeButton()->isEnabled(); },
               [this, dialog] { return program().working() || timerRuns(dialog); });
        kinds_detail::press(dialog->closeButton());
        return true;
    }

    // What the program shows after the last action: a toast that reports a success names the write by
    // its amount, or is the end of the form the user left while it was sending (the form last left: a
    // form that goes with this action is taken as left before its toasts are read).
    void observe()
    {
        std::optional<std::size_t> doneOnForm;
        std::optional<std::size_t> queuedOnForm;
        std::optional<std::size_t> pageDone;
        // The intent whose form the user works in or just left: what the program tells now is of it.
        std::optional<std::size_t> current = m_form ? std::optional<std::size_t>(m_formIntent) : m_leftSending;
        if (m_form) {
            Form &form = *m_form;
            const std::size_t i = m_formIntent;
            if (m_kind.isOpen(form)) {
                const QString shown = m_kind.shown ? m_kind.shown(form) : QString();
                if (!shown.isEmpty() && shown != m_lastShown)
                    log << QStringLiteral("[%1]").arg(shown);
                m_lastShown = shown;
                if (m_queuedWords.contains(shown))
                    queuedOnForm = i;
                else if (m_doneWords.contains(shown) || (m_kind.doneShown && m_kind.doneShown(form)))
                    doneOnForm = i;
            } else {
                // The form closed by itself after a press: the program's "Done", or the write taken to
                // wait for someone (the approval's notice or the phone's page says which).
                if (form.pressed && !form.userClosing && m_kind.closesWhenDone) {
                    if (keptFor(i) && countBookings(i) == 0)
                        queuedOnForm = i;
                    else
                        doneOnForm = i;
                }
                if (form.pressed && form.userClosing)
                    m_leftSending = i;
                m_form.reset();
            }
        }
        // The page that follows the owner's phone, while it still shows the wait (a confirmation it
        // shows failed or expired tells no wait): it names the confirmation, and so the write it is of.
        if (!m_programs.empty() && !program().dead() && program().stack) {
            auto *page = qobject_cast<PhoneConfirmScreen *>(program().stack->top());
            const QString seen = page ? QStringLiteral("(phone page %1: %2)")
                                            .arg(page->confirmationId())
                                            .arg(page->confirmation() ? page->confirmation()->status : QStringLiteral("asking"))
                                      : QString();
            if (!seen.isEmpty() && seen != m_lastPage)
                log << seen;
            m_lastPage = seen;
            const bool waits = page && (!page->confirmation() || page->confirmation()->status == u"pending");
            // A page that shows the owner's confirmation tells the write done.
            const bool confirmed = page && page->confirmation() && page->confirmation()->status == u"approved";
            if (waits || confirmed) {
                const std::optional<QString> key = m_server.keyOfConfirmation(page->confirmationId());
                if (!key)
                    failures << QStringLiteral("a phone page shows confirmation %1, which the server never made")
                                    .arg(page->confirmationId());
                else if (const std::optional<std::size_t> j = intentOfKey(*key))
                    (waits ? queuedOnForm : pageDone) = j;
            }
        }
        for (const ToastWatch::Seen &toast : m_toasts.take()) {
            log << QStringLiteral("{%1}").arg(toast.text);
            if (m_queuedWords.contains(toast.text) && current) {
                // The toast names no write: it is of the intent worked on now, unless that one has
                // nothing held and an earlier one, already told it waits, does (its toast came late,
                // after its form was left).
                std::optional<std::size_t> earlier;
                for (std::size_t j = 0; j < m_intents.size(); ++j)
                    if (j != *current && m_intents[j].queued && (keptFor(j) || countBookings(j) > 0))
                        earlier = j;
                if (!keptFor(*current) && countBookings(*current) == 0 && earlier)
                    log << QStringLiteral("(the wait of intent %1, told late)").arg(m_intents[*earlier].tag);
                else
                    seenQueued(*current, "told it waits by a toast");
                continue;
            }
            if (!toast.success)
                continue;
            bool named = false;
            for (std::size_t j = 0; j < m_intents.size(); ++j) {
                if (toast.text.contains(Fmt::som(m_intents[j].amount))) {
                    named = true;
                    seenDone(j, "told done by a toast");
                }
            }
            if (!named && m_leftSending)
                seenDone(*m_leftSending, "told done by a toast");
        }
        if (queuedOnForm)
            seenQueued(*queuedOnForm, "shown waiting for someone");
        if (doneOnForm)
            seenDone(*doneOnForm, m_form ? "shown done on the form" : "the form closed by itself");
        if (pageDone)
            seenDone(*pageDone, "shown confirmed on the phone page");
        // Nothing flies any more: whatever the form left while sending was to show, it has shown.
        if (m_leftSending && (m_programs.empty() || program().dead() || program().session.busy() == 0))
            m_leftSending.reset();
    }

    void seenDone(std::size_t i, const char *how)
    {
        if (m_intents[i].satisfied)
            return;
        if (countBookings(i) == 0)
            failures << QStringLiteral("intent %1 %2, but the server has not booked it")
                            .arg(m_intents[i].tag)
                            .arg(QString::fromLatin1(how));
        log << QStringLiteral("intent %1 %2").arg(m_intents[i].tag).arg(QString::fromLatin1(how));
        m_intents[i].satisfied = true;
    }

    // --- What the server holds.

    std::optional<std::size_t> intentOfBody(const QByteArray &body) const
    {
        const QString text = QString::fromUtf8(body);
        std::optional<std::size_t> found;
        if (m_kind.counts && !m_kind.counts(text))
            return found;
        for (std::size_t j = 0; j < m_intents.size(); ++j) {
            const Intent &in = m_intents[j];
            const bool match = m_kind.identify ? m_kind.identify(in, text)
                                               : (kinds_detail::tagged(in, text) ||
                                                  text.contains(QLatin1Char('"') + in.amount.toDecimalString() + QLatin1Char('"')));
            if (match)
                found = j;
        }
        return found;
    }

    std::optional<std::size_t> intentOfKey(const QString &key) const
    {
        const std::optional<QByteArray> body = m_server.firstBody(key);
        return body ? intentOfBody(*body) : std::nullopt;
    }

    int countBookings(std::size_t i) const
    {
        int n = 0;
        for (const LedgerServer::Booking &b : m_server.bookings())
            n += intentOfBody(b.body) == i ? 1 : 0;
        return n;
    }

    void judge()
    {
        for (std::size_t i = 0; i < m_intents.size(); ++i) {
            const int applied = countBookings(i);
            if (applied != 1)
                failures << QStringLiteral("intent %1 applied %2 times").arg(m_intents[i].tag).arg(applied);
        }
        for (const LedgerServer::Booking &b : m_server.bookings()) {
            if (m_kind.counts && !m_kind.counts(QString::fromUtf8(b.body)))
                continue;
            if (!intentOfBody(b.body))
                failures << QStringLiteral("the server booked a write no intent stands for: %1 %2")
                                .arg(b.path, QString::fromUtf8(b.body));
        }
        for (const QString &fault : m_server.keyFaults)
            failures << fault;
        // A write the server booked and the user was never told of is still held by the program (its
        // held writes or its stored commands), so it is settled before anything of its kind goes again.
        if (!m_programs.empty() && !program().dead()) {
            const QString held = QString::fromStdString(testHeldWrites(program().session).toJson().dump());
            QStringList stored;
            for (const PendingCommand &c : awaitTask(testStoredCommands(program().session).all()))
                stored << c.key;
            for (const LedgerServer::Booking &b : m_server.bookings()) {
                const std::optional<std::size_t> i = intentOfBody(b.body);
                if (b.key.isEmpty() || !i || m_intents[*i].satisfied)
                    continue;
                if (!held.contains(b.key) && !stored.contains(b.key))
                    failures << QStringLiteral("intent %1 was booked under %2, never told, and is held nowhere")
                                    .arg(m_intents[*i].tag)
                                    .arg(b.key);
            }
        }
        // A send under a new key after the intent was booked: the program lost track of a booked write
        // (where the server refused it, only its own rules kept the books right).
        if (!m_kind.serverRefusesRepeat) {
            for (std::size_t i = 0; i < m_intents.size(); ++i) {
                std::optional<int> bookedAt;
                for (const LedgerServer::Booking &b : m_server.bookings())
                    if (intentOfBody(b.body) == i && (!bookedAt || b.order < *bookedAt))
                        bookedAt = b.order;
                if (!bookedAt)
                    continue;
                for (const LedgerServer::Sent &s : m_server.sent())
                    if (s.after > *bookedAt && intentOfBody(s.body) == i && !m_server.booked(s.key))
                        failures << QStringLiteral("intent %1 went again under a new key after it was booked")
                                        .arg(m_intents[i].tag);
            }
        }
    }

    enum class Phase { Playing, Finishing };

    // How many turns of the program's own events a wait may take before the program counts as never
    // coming to rest (a bound on turns, not on time).
    static constexpr int kRestRounds = 200000;

    const Kind &m_kind;
    std::mt19937_64 &m_rng;
    // Store faults left out of this run (to look past a known fault): "unreadable", "unwritable", "locked".
    QStringList m_without;
    LedgerServer m_server;
    ModelApi m_api;
    MemorySecureStore m_memory;
    StoreWeather m_weather;
    std::vector<std::unique_ptr<Program>> m_programs;
    std::vector<Intent> m_intents;
    std::optional<Form> m_form;
    std::size_t m_formIntent = 0;
    Phase m_phase = Phase::Playing;
    int *m_nextTag = nullptr;
    QStringList m_booked;
    QStringList m_queuedQuestion;
    QStringList m_queuedWords;
    QStringList m_closeQuestion;
    QStringList m_doneWords;
    QString m_lastShown;
    QString m_lastPage;
    ToastWatch m_toasts;
    // The intent whose form the user left (or saw closed from outside) after pressing it.
    std::optional<std::size_t> m_leftSending;
};

} // namespace

TEST(ExactlyOnce, EveryIntendedWriteIsAppliedOnceWhateverTheUserTheNetworkAndTheStoreDo)
{
    const quint64 seed = envNumber("ORV_MODEL_SEED").value_or(std::random_device{}() ^ (quint64(std::random_device{}()) << 32));
    const quint64 count = envNumber("ORV_MODEL_SEQUENCES").value_or(200);
    const quint64 first = envNumber("ORV_MODEL_FIRST").value_or(0);
    const QString only = qEnvironmentVariable("ORV_MODEL_KIND");
    const bool verbose = qEnvironmentVariableIsSet("ORV_MODEL_VERBOSE");
    const QStringList without = qEnvironmentVariable("ORV_MODEL_WITHOUT").split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::cout << "exactly-once model: seed " << seed << ", " << count
              << " sequences (rerun with ORV_MODEL_SEED=" << seed << ")" << std::endl;
    RecordProperty("seed", std::to_string(seed));

    KeyedWrite::setCheckInterval(1ms);
    PendingDialog::setRecheckInterval(1ms);
    PhoneConfirmScreen::setDefaultPollInterval(1ms);
    LangGuard lang(AppLang::Uz);
    InstantPages instantPages;
    FakeClock clock(QDateTime(QDate(2026, 3, 18), QTime(10, 30)));
    std::vector<const Kind *> chosen;
    for (const Kind &k : kinds())
        if (only.isEmpty() || only == QLatin1String(k.name))
            chosen.push_back(&k);
    ASSERT_FALSE(chosen.empty()) << "no kind named " << only.toStdString();

    // The kinds take turns in an order the seed shuffles, so every kind runs in every run.
    std::mt19937_64 order(seed);
    std::shuffle(chosen.begin(), chosen.end(), order);
    int failed = 0;
    for (quint64 n = first; n < first + count; ++n) {
        const Kind &kind = *chosen[std::size_t(n % chosen.size())];
        L10n::setLang(AppLang::Uz);
        Toast::hide();
        // The sequence's own draws: from the run's seed and its number alone, whatever ran before it.
        std::seed_seq seeds{quint32(seed), quint32(seed >> 32), quint32(n), quint32(n >> 32)};
        std::mt19937_64 rng(seeds);
        int nextTag = 1;
        Sequence sequence(kind, rng, nextTag, without);
        sequence.play();
        if (verbose)
            std::cout << "sequence " << n << " (" << kind.name << "): "
                      << sequence.log.join(QStringLiteral(", ")).toStdString() << std::endl;
        if (!sequence.failures.isEmpty()) {
            ++failed;
            ADD_FAILURE() << "seed " << seed << ", sequence " << n << " (" << kind.name
                          << "; rerun alone with ORV_MODEL_SEED=" << seed << " ORV_MODEL_FIRST=" << n
                          << " ORV_MODEL_SEQUENCES=1): " << sequence.failures.join(QStringLiteral("; ")).toStdString()
                          << "\n  actions: " << sequence.log.join(QStringLiteral(", ")).toStdString()
                          << "\n  server: " << sequence.serverStory().toStdString();
            if (failed >= 10)
                break;
        }
    }
    KeyedWrite::setCheckInterval(2000ms);
    PendingDialog::setRecheckInterval(3000ms);
    PhoneConfirmScreen::setDefaultPollInterval(PhoneConfirmScreen::kPollInterval);
}

} // namespace exactly_once_test
