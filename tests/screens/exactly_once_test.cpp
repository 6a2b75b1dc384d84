// Every intended write is applied exactly once, whatever the user presses and whatever the network
// does: a seeded model runs random sequences of user actions (press, double press, close and reopen,
// a language switch, a restart) against a server over real sockets that loses answers, is slow ("in
// progress") or is down, for every kind of write, and checks after each sequence what the server
// applied and what the user was told.
#include "session/session_rig.h"

#include "api/http/qt_transport.h"
#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/installments.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/outflow.h"
#include "api/models/payroll.h"
#include "api/models/referral.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "raw_http_server.h"
#include "screens/keyed_write.h"
#include "screens/pack/pack_form.h"
#include "wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace exactly_once_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

const QString kCommands = QStringLiteral("/v1/accounting/commands/");

// What the server does with the next requests.
enum class Fault {
    // It books the write, then the connection breaks before the answer.
    Lost,
    // Nothing gets through: the connection breaks before the server reads anything.
    Down,
};

// A server that counts what it applied. Every write carries its idempotency key: a repeat of a booked
// key answers what was booked, and a key reused for another body is counted as a fault of the client.
// A slow write is answered "in progress" (and its status "in_progress", or a word the client does not
// know) until some more requests have passed.
struct LedgerServer
{
    struct Booked
    {
        QString path;
        QByteArray body;
        int tag = -1;
    };

    RawHttpServer raw;
    std::map<QString, Booked> booked;
    // Keys started slowly: the body and the requests still to pass before it is booked.
    std::map<QString, std::pair<Booked, int>> working;
    std::deque<Fault> faults;
    bool slowNext = false;
    int slowFor = 3;
    bool vagueWords = false;
    int keyReused = 0;
    int nextId = 1;

    LedgerServer()
    {
        raw.handler = [this](const RawRequest &r) { return answer(r); };
    }

    void reset()
    {
        booked.clear();
        working.clear();
        faults.clear();
        slowNext = false;
        keyReused = 0;
    }

    static int tagOf(const QByteArray &body)
    {
        static const QRegularExpression tag(QStringLiteral("intent-(\\d+)"));
        const QRegularExpressionMatch m = tag.match(QString::fromUtf8(body));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    int countTag(int tag) const
    {
        int n = 0;
        for (const auto &[key, b] : booked)
            n += b.tag == tag ? 1 : 0;
        return n;
    }
    // The intent the write under this key carried, when the server booked it.
    std::optional<int> bookedTag(const QString &key) const
    {
        const auto it = booked.find(key);
        return it == booked.end() ? std::nullopt : std::optional<int>(it->second.tag);
    }

    QByteArray bookedAnswer(const Booked &b) const
    {
        Json data = Json::parse(b.body.toStdString(), nullptr, false);
        if (!data.is_object())
            data = Json::object();
        data["id"] = nextId;
        Json whole = Json::object();
        whole["data"] = data;
        return QByteArray::fromStdString(whole.dump());
    }

    void tick()
    {
        for (auto it = working.begin(); it != working.end();) {
            if (--it->second.second <= 0) {
                booked[it->first] = it->second.first;
                it = working.erase(it);
            } else {
                ++it;
            }
        }
    }

    RawAction answer(const RawRequest &r)
    {
        tick();
        std::optional<Fault> fault;
        if (!faults.empty()) {
            fault = faults.front();
            faults.pop_front();
        }
        if (fault == Fault::Down)
            return RawAction::reset();
        if (r.path().startsWith(kCommands)) {
            const QString key = r.path().mid(kCommands.size());
            RawAction a = RawAction::answer(404, R"({"error":{"code":"NOT_FOUND"}})");
            if (const auto it = booked.find(key); it != booked.end()) {
                Json status = Json::object();
                status["status"] = "succeeded";
                status["response_status"] = 201;
                status["data"] = Json::parse(bookedAnswer(it->second).toStdString()).at("data");
                a = RawAction::answer(200, QByteArray::fromStdString(Json{{"data", status}}.dump()));
            } else if (working.count(key)) {
                a = RawAction::answer(200, vagueWords ? R"({"data":{"status":"queued"}})"
                                                      : R"({"data":{"status":"in_progress"}})");
            }
            return fault == Fault::Lost ? RawAction::reset() : a;
        }
        const QString key = r.header("Idempotency-Key");
        Booked incoming{r.path(), r.body, tagOf(r.body)};
        RawAction a = RawAction::answer(500, R"({"error":{"code":"NO_KEY"}})");
        if (key.isEmpty()) {
            ++keyReused;
        } else if (const auto it = booked.find(key); it != booked.end()) {
            if (it->second.body != r.body || it->second.path != r.path()) {
                ++keyReused;
                a = RawAction::answer(422, R"({"error":{"code":"IDEMPOTENCY_KEY_REUSED"}})");
            } else {
                a = RawAction::answer(201, bookedAnswer(it->second));
            }
        } else if (const auto w = working.find(key); w != working.end()) {
            if (w->second.first.body != r.body)
                ++keyReused;
            a = RawAction::answer(409, R"({"error":{"code":"IDEMPOTENCY_IN_PROGRESS"}})");
        } else if (slowNext) {
            slowNext = false;
            working[key] = {incoming, slowFor};
            a = RawAction::answer(409, R"({"error":{"code":"IDEMPOTENCY_IN_PROGRESS"}})");
        } else {
            booked[key] = incoming;
            ++nextId;
            a = RawAction::answer(201, bookedAnswer(incoming));
        }
        return fault == Fault::Lost ? RawAction::reset() : a;
    }
};

// One write the user means to make: its record, its amount and a text that names it.
struct Intent
{
    int tag = 0;
    qint64 record = 1;
    int som = 100;
    bool satisfied = false;

    QString text() const { return QStringLiteral("intent-%1").arg(tag); }
};

// What one press sent: the payload it stood for and the key it went under.
struct Press
{
    QString payload;
    QString key;
};

using PressFn = std::function<QCoro::Task<WriteReport>(KeyedWrite &, HttpOrvApi &, const Intent &,
                                                       std::shared_ptr<Press>)>;

struct Kind
{
    const char *name;
    PressFn press;
};

template<class T> QCoro::Task<WriteReport> reportOf(QCoro::Task<WriteAnswer<T>> task)
{
    const WriteAnswer<T> answer = co_await std::move(task);
    co_return static_cast<const WriteReport &>(answer);
}

AccountRef cashbox()
{
    return *AccountRef::parseKey(QStringLiteral("cashbox:3"));
}

QDate day()
{
    return QDate(2025, 3, 10);
}

// A keyed send as the screens make it: the payload is the whole request, the command its draft.
template<class T, class Call>
QCoro::Task<WriteReport> sendKeyed(KeyedWrite &w, std::shared_ptr<Press> press, QString op, Json request,
                                   Call call, bool store = true)
{
    press->payload = requestPayload(op, request);
    std::optional<PendingCommand> command;
    if (store) {
        command.emplace();
        command->op = op;
        command->title = orv::tr("c.write.bookedOperation");
        command->args = request;
    }
    auto tracked = [press, call](WriteKey key) {
        press->key = key.text();
        return call(key);
    };
    return reportOf<T>(w.send(press->payload, tracked, std::move(command)));
}

// A pack form's send: its scope and whole request, the stored command for money writes.
template<class T, class Call>
QCoro::Task<WriteReport> sendPack(KeyedWrite &w, std::shared_ptr<Press> press, QString op, QString scope,
                                  Json request, Call call, bool store = true)
{
    press->payload = requestPayload(op, request);
    std::optional<PendingCommand> command;
    if (store) {
        command.emplace();
        command->key = w.reserveKey();
        command->op = op;
        command->title = orv::tr("c.write.bookedOperation");
    }
    std::function<QCoro::Task<T>(WriteKey)> tracked = [press, call](WriteKey key) {
        press->key = key.text();
        return call(std::move(key));
    };
    return packdetail::sendAs<T>(&w, std::move(tracked), std::move(command), std::move(scope),
                                 std::move(request),
                                 std::make_shared<std::optional<packdetail::Holder<T>>>());
}

MoneyDraft moneyDraft(const Intent &i, bool in)
{
    MoneyDraft d;
    d.operationType = in ? OperationType::OtherIn : OperationType::OtherOut;
    d.account = cashbox();
    d.amount = Money::som(i.som);
    d.date = day();
    d.method = PayMethod::Cash;
    d.comment = i.text();
    return d;
}

const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> all = {
        {"money in",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             const MoneyDraft d = moneyDraft(i, true);
             return sendKeyed<MoneyRecord>(w, p, QStringLiteral("money.create"), d.toJson(),
                                           [&api, d](auto key) { return api.createMoney(d, key); });
         }},
        {"money out",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             const MoneyDraft d = moneyDraft(i, false);
             return sendKeyed<MoneyRecord>(w, p, QStringLiteral("money.create"), d.toJson(),
                                           [&api, d](auto key) { return api.createMoney(d, key); });
         }},
        {"transfer",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             const TransferDraft d(cashbox(), *AccountRef::parseKey(QStringLiteral("bank:%1").arg(i.record)),
                                   Money::som(i.som), day(), i.text());
             return sendKeyed<void>(w, p, QStringLiteral("transfer"), d.toJson(),
                                    [&api, d](auto key) { return api.transfer(d, key); });
         }},
        {"refund",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             RefundDraft d;
             d.paymentId = i.record;
             d.amount = Money::som(i.som);
             d.account = cashbox();
             d.date = day();
             d.reason = i.text();
             w.setScope(QStringLiteral("refund:") + QString::number(i.record));
             return sendKeyed<MoneyRecord>(w, p, QStringLiteral("refund"), d.toJson(),
                                           [&api, d](auto key) { return api.refund(d, key); });
         }},
        {"referral payout",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             const qint64 id = i.record;
             const QString amount = Money::som(i.som).toDecimalString();
             const QString comment = i.text();
             w.setScope(QStringLiteral("referral.settle:") + QString::number(id));
             const Json request{{"id", id},
                                {"account", cashbox().key().toStdString()},
                                {"amount", amount.toStdString()},
                                {"comment", comment.toStdString()}};
             return sendKeyed<ReferralRewardRow>(
                 w, p, QStringLiteral("referral.settle"), request, [&api, id, amount, comment](auto key) {
                     return api.settleReferralReward(id, cashbox().key(), amount, comment, key);
                 });
         }},
        {"cash handover",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             HandoverDraft d;
             d.customerId = 11;
             d.orderId = i.record;
             d.amount = Money::som(i.som);
             d.receivedAt = QDateTime(day(), QTime(9, 30));
             d.comment = i.text();
             return sendPack<CashHandover>(w, p, QStringLiteral("handover.record"),
                                           QStringLiteral("handover.record:11"), d.toJson(),
                                           [&api, d](WriteKey key) { return api.createHandover(d, key); });
         }},
        {"salary advance",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             AdvanceDraft d;
             d.userId = i.record;
             d.amount = Money::som(i.som);
             d.account = cashbox();
             d.date = day();
             d.periodYear = 2025;
             d.periodMonth = 3;
             d.comment = i.text();
             return sendKeyed<Advance>(w, p, QStringLiteral("advance.give"), d.toJson(),
                                       [&api, d](auto key) { return api.giveAdvance(d, key); });
         }},
        {"accountable advance",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             AccountableDraft d;
             d.employeeId = i.record;
             d.amount = Money::som(i.som);
             d.purpose = i.text();
             d.dueDate = QDateTime(day().addDays(7), QTime(0, 0));
             d.account = cashbox();
             return sendPack<AccountableAdvance>(
                 w, p, QStringLiteral("accountable.give"),
                 QStringLiteral("accountable.give:%1").arg(i.record), d.toJson(),
                 [&api, d](WriteKey key) { return api.giveAccountable(d, key); });
         }},
        {"netting",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             NettingDraft d;
             d.customerId = 11;
             d.supplierId = 20 + i.record;
             d.amount = Money::som(i.som);
             d.date = QDateTime(day(), QTime(0, 0));
             d.reason = i.text();
             return sendPack<Netting>(w, p, QStringLiteral("netting.create"),
                                      QStringLiteral("netting.create:11:%1").arg(d.supplierId), d.toJson(),
                                      [&api, d](WriteKey key) { return api.createNetting(d, key); });
         }},
        {"installment plan",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             const qint64 order = i.record;
             const std::vector<InstallmentDue> items{{day().addMonths(1), Money::som(i.som)},
                                                     {day().addMonths(2), Money::som(i.som)}};
             const QString reason = i.text();
             Json dues = Json::array();
             for (const InstallmentDue &d : items)
                 dues.push_back(Json{{"due_date", d.dueDate.toString(Qt::ISODate).toStdString()},
                                     {"amount", d.amount.toDecimalString().toStdString()}});
             w.setScope(QStringLiteral("installments.save:") + QString::number(order));
             return sendKeyed<InstallmentPlan>(
                 w, p, QStringLiteral("installments.save"),
                 Json{{"order_id", order}, {"items", dues}, {"reason", reason.toStdString()}},
                 [&api, order, items, reason](auto key) {
                     return api.saveInstallments(order, key, items, reason);
                 });
         }},
        {"supplier",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             SupplierDraft d;
             d.name = QStringLiteral("Taʼminotchi %1 ").arg(i.som) + i.text();
             return sendKeyed<Counterparty>(w, p, QStringLiteral("supplier.create"), d.toJson(),
                                            [&api, d](auto key) { return api.createSupplierKeyed(d, key); });
         }},
        {"template editor",
         [](KeyedWrite &w, HttpOrvApi &api, const Intent &i, std::shared_ptr<Press> p) {
             ExpenseTemplateDraft d;
             d.name = QStringLiteral("Ijara");
             d.categoryId = 4;
             d.amount = Money::som(i.som);
             d.startMonth = QStringLiteral("2025-03");
             d.description = i.text();
             const qint64 id = i.record;
             return sendPack<ExpenseTemplate>(
                 w, p, QStringLiteral("template.update"), QStringLiteral("template.update:%1").arg(id),
                 d.toJson(false),
                 [&api, id, d](WriteKey key) { return api.updateExpenseTemplate(id, d, key); }, false);
         }},
    };
    return all;
}

ApiTimings modelTimings()
{
    ApiTimings t = fastTimings();
    t.defaults = TransportTimeouts{2000ms, 2000ms, 2000ms};
    t.inProgressWait = 1ms;
    t.retryStep = 1ms;
    return t;
}

// One sequence: a fresh client (session, store, the forms) against the server.
class Sequence
{
public:
    Sequence(LedgerServer &server, const Kind &kind, std::mt19937 &rng, int &nextTag)
        : m_server(server)
        , m_kind(kind)
        , m_rng(rng)
        , m_wire(std::make_shared<QtTransport>(), server.raw.baseUrl(), modelTimings())
    {
        m_rig.api.commandStatusVia = [this](QString key) { return m_wire.commandStatus(std::move(key)); };
        m_rig.unlockNow();
        m_session = &m_rig.session;
        const int count = 1 + pick(3);
        for (int n = 0; n < count; ++n)
            m_intents.push_back(Intent{nextTag++, 1 + pick(2), pick(2) ? 100 : 200, false});
    }
    ~Sequence()
    {
        m_form.reset();
        m_rig.drain();
        m_rig.api.commandStatusVia = nullptr;
    }

    // The user works through every intent; afterwards the network heals and the user finishes what
    // is left. What went wrong is in `failures`.
    void play()
    {
        for (Intent &intent : m_intents) {
            for (int step = 0; step < 8 && !intent.satisfied; ++step)
                act(intent);
            closeForm();
        }
        m_server.faults.clear();
        m_server.slowNext = false;
        for (Intent &intent : m_intents) {
            for (int step = 0; step < 40 && !intent.satisfied; ++step) {
                pressOnce(intent, false);
                if (!intent.satisfied)
                    waitUntil([&] { return intent.satisfied || !(m_form && m_form->isChecking()); }, 2000);
            }
            closeForm();
            if (!intent.satisfied)
                failures << QStringLiteral("intent %1 never went through").arg(intent.tag);
        }
        m_rig.drain();
        for (const Intent &intent : m_intents) {
            const int applied = m_server.countTag(intent.tag);
            if (applied != 1)
                failures << QStringLiteral("intent %1 applied %2 times").arg(intent.tag).arg(applied);
        }
        if (m_server.keyReused > 0)
            failures << QStringLiteral("a key went with another request %1 times").arg(m_server.keyReused);
    }

    QStringList failures;
    QStringList log;

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    void closeForm()
    {
        m_form.reset();
        m_rig.drain();
    }

    void openForm(Intent &intent)
    {
        m_form = std::make_unique<KeyedWrite>(*m_session, nullptr);
        m_press = std::make_shared<Press>();
        // The user is shown earlier writes found booked: one of theirs is done; anything else is not
        // what they are entering now, so this is a new operation.
        m_form->setConfirmNew([this, &intent](std::vector<HeldWrite> booked) -> QCoro::Task<bool> {
            bool mine = false;
            for (const HeldWrite &b : booked) {
                for (Intent &other : m_intents) {
                    if (!other.satisfied && samePayload(other, b.payload)) {
                        seenDone(other, b.key, "shown as booked");
                        mine = mine || &other == &intent;
                    }
                }
            }
            co_return !mine;
        });
        QObject::connect(m_form.get(), &KeyedWrite::settled, m_form.get(),
                         [this, &intent, press = m_press](bool carriedOut) {
                             if (carriedOut)
                                 seenDone(intent, press->key, "settled by the status check");
                         });
    }

    // Whether a payload is the one this intent's form sends (the same every time: the inputs stay).
    bool samePayload(const Intent &intent, const QString &payload) const
    {
        if (&intent == m_pressing && m_press)
            return m_press->payload == payload;
        const auto it = m_payloads.find(intent.tag);
        return it != m_payloads.end() && it->second == payload;
    }

    void seenDone(Intent &intent, const QString &key, const char *how)
    {
        const std::optional<int> tag = m_server.bookedTag(key);
        if (tag != intent.tag)
            failures << QStringLiteral("intent %1 %2, but the server booked %3 under its key")
                            .arg(intent.tag)
                            .arg(QString::fromLatin1(how))
                            .arg(tag ? QString::number(*tag) : QStringLiteral("nothing"));
        intent.satisfied = true;
    }

    void restart()
    {
        closeForm();
        auto next = std::make_unique<SessionController>(m_rig.api, m_rig.store);
        m_rig.run(next->start());
        m_rig.run(next->unlock(QStringLiteral("258013")));
        m_session = next.get();
        m_restarted.push_back(std::move(next));
    }

    void act(Intent &intent)
    {
        const int roll = pick(20);
        if (roll < 2) {
            log << QStringLiteral("close");
            closeForm();
        } else if (roll < 3) {
            log << QStringLiteral("language");
            L10n::setLang(static_cast<AppLang>(pick(3)));
        } else if (roll < 4) {
            log << QStringLiteral("restart");
            restart();
        } else {
            pressOnce(intent, roll < 6);
        }
    }

    void plantFaults()
    {
        const int roll = pick(10);
        if (roll < 4)
            return;
        if (roll < 6) {
            for (int n = 1 + pick(4); n > 0; --n)
                m_server.faults.push_back(Fault::Lost);
        } else if (roll < 8) {
            for (int n = 1 + pick(4); n > 0; --n)
                m_server.faults.push_back(Fault::Down);
        } else {
            m_server.slowNext = true;
            m_server.slowFor = 2 + pick(8);
            m_server.vagueWords = pick(3) == 0;
        }
    }

    void pressOnce(Intent &intent, bool twice)
    {
        if (!m_form)
            openForm(intent);
        if (twice)
            log << QStringLiteral("double press");
        else
            log << QStringLiteral("press");
        plantFaults();
        // The press fills in its payload before anything can ask the user about earlier writes.
        m_press->payload.clear();
        m_pressing = &intent;
        auto first = m_kind.press(*m_form, m_wire, intent, m_press);
        std::optional<QCoro::Task<WriteReport>> second;
        if (twice)
            second.emplace(m_kind.press(*m_form, m_wire, intent, m_press));
        m_payloads[intent.tag] = m_press->payload;
        const WriteReport end = awaitTask(std::move(first));
        if (second) {
            const WriteReport repeat = awaitTask(std::move(*second));
            if (repeat.end != WriteEnd::Skipped)
                judge(intent, repeat);
        }
        judge(intent, end);
    }

    void judge(Intent &intent, const WriteReport &end)
    {
        switch (end.end) {
        case WriteEnd::Done:
        case WriteEnd::Approval:
            if (!intent.satisfied)
                seenDone(intent, m_press->key, "shown Done");
            return;
        case WriteEnd::Refused:
            failures << QStringLiteral("intent %1 refused: %2").arg(intent.tag).arg(end.text());
            intent.satisfied = true;
            return;
        default:
            return;
        }
    }

    LedgerServer &m_server;
    const Kind &m_kind;
    std::mt19937 &m_rng;
    SessionRig m_rig;
    FrameHarness m_wire;
    SessionController *m_session = nullptr;
    std::vector<std::unique_ptr<SessionController>> m_restarted;
    std::vector<Intent> m_intents;
    std::map<int, QString> m_payloads;
    Intent *m_pressing = nullptr;
    std::unique_ptr<KeyedWrite> m_form;
    std::shared_ptr<Press> m_press;
};

} // namespace

TEST(ExactlyOnce, EveryIntendedWriteIsAppliedOnceWhateverTheUserAndTheNetworkDo)
{
    KeyedWrite::setCheckInterval(1ms);
    LangGuard lang(AppLang::Uz);
    LedgerServer server;
    constexpr int kSequences = 1008;
    std::mt19937 rng(20261216);
    int nextTag = 1;
    int failed = 0;
    for (int n = 0; n < kSequences; ++n) {
        const Kind &kind = kinds()[static_cast<size_t>(n) % kinds().size()];
        server.reset();
        Sequence sequence(server, kind, rng, nextTag);
        sequence.play();
        if (!sequence.failures.isEmpty()) {
            ++failed;
            ADD_FAILURE() << "sequence " << n << " (" << kind.name
                          << "): " << sequence.failures.join(QStringLiteral("; ")).toStdString()
                          << "\n  actions: " << sequence.log.join(QStringLiteral(", ")).toStdString();
            if (failed >= 10)
                break;
        }
    }
    KeyedWrite::setCheckInterval(2000ms);
}

} // namespace exactly_once_test
