#pragma once

// The server of the exactly-once model: a bare HTTP server over real sockets in front of the demo's
// books. A keyed write that reaches it is booked by running the demo's own operation (registered for
// its key by the model's API object), so the forms get the demo's answers, refusals and records;
// the network between them loses answers, goes down or keeps a write "in progress" as the test plans.
#include "api/api_error.h"
#include "api/json.h"
#include "raw_http_server.h"

#include <QCoro/QCoroTask>

#include <any>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace exactly_once_test {

using namespace orv;
using namespace orv::test;

inline const QString kCommandsPath = QStringLiteral("/v1/accounting/commands/");

// What the server does with a write instead of booking it at once: it keeps it for a second person's
// approval, or until the owner confirms it on the phone. Either is taken under its key and answered 202;
// it is booked when the approver approves it or the owner confirms it.
enum class Hold {
    None,
    Approval,
    Phone,
};

// What the network does with the next request.
enum class Fault {
    // The server does the work, then the connection breaks before the answer.
    Lost,
    // Nothing gets through: the connection breaks before the server reads anything.
    Down,
};

// The end of one run of a demo operation: its value, or what it threw; `done` once it ended.
struct DemoOutcome
{
    std::any value;
    std::exception_ptr failure;
    bool done = false;
};

// Starts the demo operation a write stands for and gives its outcome (done at once unless the demo
// suspended, which the server treats as a write still in progress).
using Booker = std::function<std::shared_ptr<DemoOutcome>()>;

// Runs a demo task into an outcome. The demo answers without suspending when its latency is zero, so
// the outcome is usually done when this returns; the task is kept until it ends.
template<class T> QCoro::Task<void> intoOutcome(QCoro::Task<T> task, std::shared_ptr<DemoOutcome> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value = co_await std::move(task);
        }
    } catch (...) {
        out->failure = std::current_exception();
    }
    out->done = true;
}

class LedgerServer
{
public:
    // One write the server booked under a key.
    struct Booking
    {
        QString key;
        QString path;
        QByteArray body;
        std::any value;
        int order = 0;
    };

    LedgerServer()
    {
        raw.handler = [this](const RawRequest &r) { return answer(r); };
    }

    QUrl baseUrl() const { return raw.baseUrl(); }

    // The demo operation of a write under `key`, registered before the client sends it.
    void expect(const QString &key, Booker booker) { m_bookers[key] = std::move(booker); }

    // The network's plan: faults for the next requests; a slow write answers "in progress" (its status
    // "in_progress", or a word the client does not know) until `slowFor` more requests have passed.
    std::deque<Fault> faults;
    bool slowNext = false;
    int slowFor = 3;
    bool vagueWords = false;

    // The next write that would be booked at once is kept instead (an approval, or the owner's phone).
    Hold holdNext = Hold::None;
    // The next write is refused with these words (a 409 the server decided; nothing is booked), when set.
    std::optional<QString> refuseNext;
    // A kept write's phone page is told "waiting" this many polls before the owner confirms.
    int phonePolls = 2;
    // The approver approves the oldest write kept for an approval at every this many requests (never
    // at 0: only the heal decides them).
    int approveEvery = 0;

    // The network heals, the server finishes every write it was still working on, and the approver
    // and the owner decide every write they keep: each is booked then.
    void heal()
    {
        faults.clear();
        slowNext = false;
        holdNext = Hold::None;
        while (!m_working.empty())
            finishWorking(m_working.begin()->first);
        while (!m_kept.empty())
            release(m_kept.begin()->first);
    }

    // The approver approves a kept write, or the owner confirms it: it is booked now.
    void release(QString key)
    {
        Kept k = m_kept.at(key);
        m_kept.erase(key);
        std::shared_ptr<DemoOutcome> outcome = k.booker();
        for (int i = 0; i < 1000 && !outcome->done; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (outcome->done && !outcome->failure)
            book(key, k.path, k.body, outcome->value);
        // An outflow the books themselves send to a second person (a large one) is taken for that
        // approval once released, as at once or after a slow write.
        else if (outcome->done && isApproval(outcome->failure))
            book(key, k.path, k.body, outcome->failure);
        else
            events << QStringLiteral("kept ") + key.right(8) + QStringLiteral(" refused when released");
    }
    // The keys of the writes kept for an approval.
    std::vector<QString> keptForApproval() const
    {
        std::vector<QString> out;
        for (const auto &[key, k] : m_kept)
            if (k.hold == Hold::Approval)
                out.push_back(key);
        return out;
    }
    bool isKept(const QString &key) const { return m_kept.count(key) > 0; }

    // The phone confirmation of a kept write, as the page that follows it polls it: "pending" until the
    // owner confirms after `phonePolls` polls, then "approved" (the write is booked then).
    Json confirmation(qint64 id)
    {
        for (auto &[key, k] : m_kept) {
            if (k.hold != Hold::Phone || k.id != id)
                continue;
            if (k.polls++ < phonePolls)
                return Json{{"status", "pending"}, {"seconds_left", 90}};
            const QString confirmed = key;
            release(confirmed);
            return Json{{"status", booked(confirmed) ? "approved" : "failed"}};
        }
        for (const auto &[id2, key] : m_confirmations)
            if (id2 == id)
                return Json{{"status", booked(key) ? "approved" : "failed"}};
        return Json{{"status", "expired"}};
    }

    // The key of the write a phone confirmation was made for.
    std::optional<QString> keyOfConfirmation(qint64 id) const
    {
        for (const auto &[id2, key] : m_confirmations)
            if (id2 == id)
                return key;
        return std::nullopt;
    }

    const std::vector<Booking> &bookings() const { return m_bookings; }
    // A keyless write the demo carried out (it never crossed the sockets).
    void bookKeyless(const QString &what) { book(QString(), QStringLiteral("keyless"), what.toUtf8(), true); }
    std::optional<Booking> booked(const QString &key) const
    {
        for (const Booking &b : m_bookings)
            if (b.key == key)
                return b;
        return std::nullopt;
    }
    bool working(const QString &key) const { return m_working.count(key) > 0; }
    // The first request under each key, in the order the keys first came.
    struct Sent
    {
        QString key;
        QByteArray body;
        int after = 0;
    };
    const std::vector<Sent> &sent() const { return m_sent; }
    std::optional<QByteArray> firstBody(const QString &key) const
    {
        const auto it = m_firstBody.find(key);
        return it == m_firstBody.end() ? std::nullopt : std::optional<QByteArray>(it->second.second);
    }
    // Requests that reused a key for another request, or came without one.
    QStringList keyFaults;
    int requests = 0;
    // Every request and what it got, for a failure's story.
    QStringList events;

private:
    struct Working
    {
        QString path;
        QByteArray body;
        int ticks = 0;
        Booker booker;
        std::shared_ptr<DemoOutcome> outcome;
    };

    // A write taken under its key to wait for an approval or the owner's phone.
    struct Kept
    {
        QString path;
        QByteArray body;
        Booker booker;
        Hold hold = Hold::None;
        qint64 id = 0;
        int polls = 0;
    };

    // What the server answers for a kept write, every time it is asked (the send again, the status).
    static Json keptAnswer(const Kept &k)
    {
        if (k.hold == Hold::Phone)
            return Json{{"status", "pending_phone_confirm"}, {"confirmation_id", k.id}};
        Json approval = Json::object();
        approval["id"] = k.id;
        approval["kind"] = "money.large_out";
        approval["status"] = "pending";
        return Json{{"status", "pending_approval"}, {"approval_id", k.id}, {"approval", approval}};
    }

    static RawAction json(int status, const Json &body)
    {
        return RawAction::answer(status, QByteArray::fromStdString(body.dump()));
    }

    static RawAction refusal(const std::exception_ptr &failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const PendingApproval &e) {
            Json data = Json::object();
            data["status"] = "pending_approval";
            data["approval_id"] = e.id;
            data["approval"] = e.approval;
            return json(202, Json{{"data", data}});
        } catch (const ApiError &e) {
            Json error = Json::object();
            error["code"] = e.code.toStdString();
            error["message"] = e.message.toStdString();
            if (e.fields) {
                Json fields = Json::object();
                for (const auto &[name, messages] : *e.fields) {
                    Json list = Json::array();
                    for (const QString &m : messages)
                        list.push_back(m.toStdString());
                    fields[name.toStdString()] = list;
                }
                error["fields"] = fields;
            }
            return json(e.status > 0 ? e.status : 422, Json{{"error", error}});
        } catch (...) {
            return json(500, Json{{"error", {{"code", "INTERNAL"}}}});
        }
    }

    static bool isApproval(const std::exception_ptr &failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const PendingApproval &) {
            return true;
        } catch (...) {
            return false;
        }
    }

    // The approval a write was queued for, when it was.
    static const std::exception_ptr *approvalOf(const Booking &b) { return std::any_cast<std::exception_ptr>(&b.value); }

    // What the server says of a key it has no record of.
    static RawAction neverSeen() { return json(404, Json{{"error", {{"code", "NOT_FOUND"}}}}); }

    static RawAction inProgress() { return json(409, Json{{"error", {{"code", "IDEMPOTENCY_IN_PROGRESS"}}}}); }

    void book(const QString &key, const QString &path, const QByteArray &body, std::any value)
    {
        m_bookings.push_back(Booking{key, path, body, std::move(value), ++m_events});
    }

    // Runs the write's demo operation now: booked, refused (nothing is kept under the key), or still
    // running (kept as working).
    std::optional<RawAction> run(const QString &key, const QString &path, const QByteArray &body, Booker booker)
    {
        std::shared_ptr<DemoOutcome> outcome = booker();
        if (!outcome->done) {
            m_working[key] = Working{path, body, 1, booker, outcome};
            return inProgress();
        }
        if (outcome->failure) {
            if (!isApproval(outcome->failure))
                return refusal(outcome->failure);
            // Queued for a second person: taken under the key, answered 202 from now on.
            book(key, path, body, outcome->failure);
            return refusal(outcome->failure);
        }
        book(key, path, body, outcome->value);
        return std::nullopt;
    }

    // The key by value: the caller may name it by the entry this erases.
    void finishWorking(QString key)
    {
        Working w = m_working.at(key);
        m_working.erase(key);
        if (!w.outcome)
            w.outcome = w.booker();
        // A demo operation that suspended ends with the event loop; the heal waits for it.
        for (int i = 0; i < 1000 && !w.outcome->done; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (w.outcome->done && !w.outcome->failure)
            book(key, w.path, w.body, w.outcome->value);
        else if (w.outcome->done && isApproval(w.outcome->failure))
            book(key, w.path, w.body, w.outcome->failure);
    }

    void tick()
    {
        if (approveEvery > 0 && requests % approveEvery == 0) {
            const std::vector<QString> waiting = keptForApproval();
            if (!waiting.empty())
                release(waiting.front());
        }
        std::vector<QString> due;
        for (auto &[key, w] : m_working)
            if (--w.ticks <= 0 && (!w.outcome || w.outcome->done))
                due.push_back(key);
        for (const QString &key : due)
            finishWorking(key);
    }

    RawAction answer(const RawRequest &r)
    {
        ++requests;
        tick();
        std::optional<Fault> fault;
        if (!faults.empty()) {
            fault = faults.front();
            faults.pop_front();
        }
        const bool status = r.path().startsWith(kCommandsPath);
        const QString key = status ? r.path().mid(kCommandsPath.size()) : r.header("Idempotency-Key");
        const QString what = (status ? QStringLiteral("status ") : QStringLiteral("write ")) + key.right(8);
        if (fault == Fault::Down) {
            events << what + QStringLiteral(": down");
            return RawAction::reset();
        }
        RawAction a = respond(r);
        const QByteArray head = a.bytes.left(a.bytes.indexOf("\r\n"));
        const qsizetype body = a.bytes.indexOf("\r\n\r\n");
        events << what + QStringLiteral(": ") + QString::fromLatin1(head.mid(9, 3)) + QLatin1Char(' ') +
                      QString::fromUtf8(body < 0 ? QByteArray() : a.bytes.mid(body + 4, 60)) +
                      (fault == Fault::Lost ? QStringLiteral(" (lost)") : QString());
        return fault == Fault::Lost ? RawAction::reset() : a;
    }

    RawAction respond(const RawRequest &r)
    {
        if (r.path().startsWith(kCommandsPath)) {
            const QString key = r.path().mid(kCommandsPath.size());
            if (const std::optional<Booking> b = booked(key)) {
                Json status = Json::object();
                status["status"] = "succeeded";
                status["response_status"] = 201;
                status["data"] = Json::object();
                if (const std::exception_ptr *approval = approvalOf(*b)) {
                    try {
                        std::rethrow_exception(*approval);
                    } catch (const PendingApproval &e) {
                        status["response_status"] = 202;
                        status["data"] = Json{{"status", "pending_approval"}, {"approval_id", e.id}, {"approval", e.approval}};
                    } catch (...) {
                    }
                }
                return json(200, Json{{"data", status}});
            }
            if (working(key)) {
                Json status = Json::object();
                status["status"] = vagueWords ? "queued" : "in_progress";
                return json(200, Json{{"data", status}});
            }
            if (const auto kept = m_kept.find(key); kept != m_kept.end()) {
                Json status = Json::object();
                status["status"] = "succeeded";
                status["response_status"] = 202;
                status["data"] = keptAnswer(kept->second);
                return json(200, Json{{"data", status}});
            }
            return neverSeen();
        }
        const QString key = r.header("Idempotency-Key");
        if (key.isEmpty()) {
            keyFaults << QStringLiteral("%1 %2 without a key").arg(QString::fromLatin1(r.method), r.path());
            return json(400, Json{{"error", {{"code", "IDEMPOTENCY_KEY_REQUIRED"}}}});
        }
        // A key goes with one request only, whatever became of its first send.
        if (const auto first = m_firstBody.find(key); first != m_firstBody.end()) {
            if (first->second.first != r.path() || first->second.second != r.body) {
                keyFaults << QStringLiteral("key %1 went with %2 and then with %3")
                                 .arg(key, first->second.first, r.path());
                return json(409, Json{{"error", {{"code", "IDEMPOTENCY_PAYLOAD_MISMATCH"}}}});
            }
        } else {
            m_firstBody[key] = {r.path(), r.body};
            m_sent.push_back(Sent{key, r.body, ++m_events});
        }
        if (const std::optional<Booking> b = booked(key)) {
            if (const std::exception_ptr *approval = approvalOf(*b))
                return refusal(*approval);
            return json(201, Json{{"data", Json::object()}});
        }
        if (working(key))
            return inProgress();
        if (const auto kept = m_kept.find(key); kept != m_kept.end())
            return json(202, Json{{"data", keptAnswer(kept->second)}});
        const auto booker = m_bookers.find(key);
        if (booker == m_bookers.end()) {
            keyFaults << QStringLiteral("key %1 came for a write the program never started").arg(key);
            return json(500, Json{{"error", {{"code", "INTERNAL"}}}});
        }
        if (refuseNext) {
            const QString words = *std::exchange(refuseNext, std::nullopt);
            return json(409, Json{{"error", {{"code", "STALE_OBJECT"}, {"message", words.toStdString()}}}});
        }
        if (slowNext) {
            slowNext = false;
            m_working[key] = Working{r.path(), r.body, slowFor, booker->second, nullptr};
            return inProgress();
        }
        if (holdNext != Hold::None) {
            Kept k{r.path(), r.body, booker->second, holdNext, ++m_keptIds, 0};
            holdNext = Hold::None;
            if (k.hold == Hold::Phone)
                m_confirmations.emplace_back(k.id, key);
            m_kept[key] = k;
            return json(202, Json{{"data", keptAnswer(k)}});
        }
        if (std::optional<RawAction> early = run(key, r.path(), r.body, booker->second))
            return *early;
        return json(201, Json{{"data", Json::object()}});
    }

    RawHttpServer raw;
    std::map<QString, Booker> m_bookers;
    std::map<QString, std::pair<QString, QByteArray>> m_firstBody;
    std::map<QString, Working> m_working;
    std::map<QString, Kept> m_kept;
    std::vector<std::pair<qint64, QString>> m_confirmations;
    qint64 m_keptIds = 900;
    std::vector<Booking> m_bookings;
    std::vector<Sent> m_sent;
    int m_events = 0;
};

} // namespace exactly_once_test
