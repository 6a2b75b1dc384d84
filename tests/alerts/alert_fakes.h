#pragma once

#include "api/api_error.h"
#include "api/models/alerts.h"
#include "services/alerts/alert_clock.h"
#include "services/alerts/alert_sound.h"
#include "services/alerts/alerts_api.h"

#include <QCoreApplication>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orv::test {

// Time moved by hand: advance() runs every callback that falls due, in time order (callbacks may
// add further ones), and leaves Qt's posted events done after each.
class FakeAlertClock final : public AlertClock
{
public:
    qint64 nowMs() const override { return m_now; }
    Id after(qint64 ms, std::function<void()> fn) override
    {
        const Id id = ++m_next;
        m_due.emplace(std::make_pair(m_now + std::max<qint64>(0, ms), id), std::move(fn));
        return id;
    }
    void cancel(Id id) override
    {
        for (auto it = m_due.begin(); it != m_due.end(); ++it)
            if (it->first.second == id) {
                m_due.erase(it);
                return;
            }
    }
    void advance(qint64 ms)
    {
        const qint64 end = m_now + ms;
        QCoreApplication::processEvents();
        while (!m_due.empty() && m_due.begin()->first.first <= end) {
            auto it = m_due.begin();
            m_now = std::max(m_now, it->first.first);
            std::function<void()> fn = std::move(it->second);
            m_due.erase(it);
            fn();
            QCoreApplication::processEvents();
        }
        m_now = end;
    }
    int pending() const { return int(m_due.size()); }

private:
    qint64 m_now = 1'000'000;
    Id m_next = 0;
    std::map<std::pair<qint64, Id>, std::function<void()>> m_due;
};

// A sound device that plays nothing and remembers what it was asked.
class FakeSoundDevice final : public AlertSoundDevice
{
public:
    struct State
    {
        QStringList log; // "play <file> loop|once", "stop", "beep"
        std::optional<QString> playing;
        bool looping = false;
        bool refuse = false;
    };
    explicit FakeSoundDevice(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {}
    bool playFile(const QString &path, bool loop) override
    {
        m_state->log
            << QStringLiteral("play %1 %2").arg(path, loop ? QStringLiteral("loop") : QStringLiteral("once"));
        if (m_state->refuse)
            return false;
        m_state->playing = path;
        m_state->looping = loop;
        return true;
    }
    void stop() override
    {
        m_state->log << QStringLiteral("stop");
        m_state->playing.reset();
        m_state->looping = false;
    }
    void beep() override { m_state->log << QStringLiteral("beep"); }

private:
    std::shared_ptr<State> m_state;
};

// The server's side of the alert calls, scripted: the inbox answers, acknowledgements, audio.
class ScriptedAlertsApi final : public AlertsApi
{
public:
    // The inbox answers in turn; the last one repeats. An answer that is none fails the request.
    std::vector<std::optional<AlertInbox>> inboxes{AlertInbox{}};
    std::vector<std::pair<qint64, QString>> acks;
    int inboxCalls = 0;
    bool failAcks = false;
    // The audio answers in turn, the last one repeating.
    std::vector<std::optional<QString>> audio{std::nullopt};
    int audioCalls = 0;
    // Every request in order: "inbox", "ack <id> <action>", "audio <id>".
    QStringList log;

    QCoro::Task<AlertInbox> inbox() override
    {
        const std::optional<AlertInbox> answer =
            inboxes[std::min<size_t>(size_t(inboxCalls), inboxes.size() - 1)];
        ++inboxCalls;
        log << QStringLiteral("inbox");
        if (!answer)
            throw ApiError(QStringLiteral("NETWORK"), QStringLiteral("no answer"));
        co_return *answer;
    }
    QCoro::Task<> ack(qint64 deliveryId, QString action) override
    {
        acks.emplace_back(deliveryId, action);
        log << QStringLiteral("ack %1 %2").arg(deliveryId).arg(action);
        if (failAcks)
            throw ApiError(QStringLiteral("SERVER"), QStringLiteral("refused"));
        co_return;
    }
    QCoro::Task<std::optional<QString>> downloadAudio(AlertCall call) override
    {
        log << QStringLiteral("audio %1").arg(call.deliveryId);
        const std::optional<QString> answer = audio[std::min<size_t>(size_t(audioCalls), audio.size() - 1)];
        ++audioCalls;
        co_return answer;
    }
    QStringList actions() const
    {
        QStringList out;
        for (const auto &[id, action] : acks)
            out << QStringLiteral("%1:%2").arg(id).arg(action);
        return out;
    }
};

inline AlertCall alertCall(qint64 deliveryId, std::optional<QString> audioUrl = std::nullopt,
                           std::optional<qint64> audioMs = std::nullopt)
{
    AlertCall c;
    c.deliveryId = deliveryId;
    c.eventId = 500 + deliveryId;
    c.title = QStringLiteral("Kassa tafovuti");
    c.text = QStringLiteral("Kassada 1 200 000 soʻm kamomad");
    c.audioWavUrl = std::move(audioUrl);
    c.audioMs = audioMs;
    return c;
}

} // namespace orv::test
