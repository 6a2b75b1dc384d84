#pragma once

#include "api/json.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orv {

// What the user is told of a write found booked after its answer was lost: what it did, never its key.
struct WriteSummary
{
    // What kind of write on what (an operation with the ids of its record).
    QString scope;
    QString title;
    std::optional<Money> amount;
    QDateTime sentAt;
    // Taken by the server but not carried out yet: it waits for a second person's approval or a phone
    // confirmation, and may still be turned down.
    bool queued = false;
};

// A write whose end was unclear: it may have reached the server, so its idempotency key is held for
// the same payload until a definite answer, whether or not the form that sent it is still open.
struct HeldWrite
{
    // What kind of write on what: an operation with the ids of the record it acts on, never a shown text.
    QString scope;
    // The whole request the server receives, in canonical text and without the key: only the same
    // request may go under the key.
    QString payload;
    QString key;
    // What the user is told when the status check finds it booked.
    QString title;
    std::optional<Money> amount;
    QDateTime sentAt;
    // Found taken but waiting for an approval or a phone confirmation (only among the booked ones).
    bool queued = false;

    WriteSummary summary() const { return WriteSummary{scope, title, amount, sentAt, queued}; }

    Json toJson() const;
    // None for a value that is not a map or lacks the scope or the key.
    static std::optional<HeldWrite> fromJson(const Json &json);
};

// The session's held writes. A scope may hold several unclear writes (two money entries whose answers
// were lost); a new write of the same scope takes the held key for the same payload, and another payload
// waits until the held ones are settled. A held write the status check found booked stays as booked
// until the user has seen it, so a form of its scope never sends it again unasked.
class HeldWrites
{
public:
    // The unclear write of this scope that went with this payload, or the one on its way.
    std::optional<HeldWrite> find(const QString &scope, const QString &payload) const
    {
        for (const std::vector<HeldWrite> *list : {&m_writes, &m_flying})
            for (const HeldWrite &w : *list)
                if (w.scope == scope && w.payload == payload)
                    return w;
        return std::nullopt;
    }
    // Every unclear write of this scope, oldest first.
    std::vector<HeldWrite> inScope(const QString &scope) const
    {
        std::vector<HeldWrite> out;
        for (const HeldWrite &w : m_writes)
            if (w.scope == scope)
                out.push_back(w);
        return out;
    }
    // How many sends went under this key in this run: an answer to a question asked before the last one
    // went says nothing of it.
    int flights(const QString &key) const
    {
        const auto it = m_flights.find(key);
        return it == m_flights.end() ? 0 : it->second;
    }
    // A send under this key is on its way.
    bool isFlying(const QString &key) const
    {
        return std::ranges::any_of(m_flying, [&](const HeldWrite &w) { return w.key == key; });
    }
    bool holdsKey(const QString &key) const
    {
        return std::ranges::any_of(m_writes, [&](const HeldWrite &w) { return w.key == key; });
    }
    // Holds an unclear write; other writes of its scope stay held.
    void hold(HeldWrite write)
    {
        std::erase_if(m_flying, [&](const HeldWrite &w) { return w.key == write.key; });
        std::erase_if(m_writes, [&](const HeldWrite &w) { return w.key == write.key; });
        m_writes.push_back(std::move(write));
        changed();
    }
    // A write on its way to the server. A form of its kind with the same payload sends it under the
    // same key, and it is kept as held beyond the program (one that ends before the answer leaves it
    // unclear); another write of its kind does not wait for it: its own form reports how it ends.
    void fly(HeldWrite write)
    {
        ++m_flights[write.key];
        std::erase_if(m_flying, [&](const HeldWrite &w) { return w.key == write.key; });
        m_flying.push_back(std::move(write));
        changed();
    }
    // A write that was to fly did not go after all (its record could not be kept first).
    void unfly(const QString &key)
    {
        if (std::erase_if(m_flying, [&](const HeldWrite &w) { return w.key == key; }) > 0)
            changed();
    }
    // The write under this key got a definite answer.
    void release(const QString &key)
    {
        const auto same = [&](const HeldWrite &w) { return w.key == key; };
        if (std::erase_if(m_writes, same) + std::erase_if(m_flying, same) > 0)
            changed();
    }
    const std::vector<HeldWrite> &all() const { return m_writes; }

    // The write under this key was found booked (or, `queued`, taken to wait for an approval) after its
    // answer was lost: it is no longer held, and a write of its scope is shown that before it goes.
    void booked(const QString &key, bool queued)
    {
        for (auto it = m_writes.begin(); it != m_writes.end(); ++it) {
            if (it->key == key) {
                it->queued = queued;
                m_booked.push_back(*it);
                m_writes.erase(it);
                changed();
                return;
            }
        }
    }
    // The writes of this scope found booked that the user has not yet been shown.
    std::vector<HeldWrite> bookedInScope(const QString &scope) const
    {
        std::vector<HeldWrite> out;
        for (const HeldWrite &w : m_booked)
            if (w.scope == scope)
                out.push_back(w);
        return out;
    }
    void noteBooked(HeldWrite write)
    {
        std::erase_if(m_booked, [&](const HeldWrite &w) { return w.key == write.key; });
        m_booked.push_back(std::move(write));
        changed();
    }
    // The user has seen that it was booked.
    void forgetBooked(const QString &key)
    {
        if (std::erase_if(m_booked, [&](const HeldWrite &w) { return w.key == key; }) > 0)
            changed();
    }

    // Called after every change (the session keeps the list beyond a restart).
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    // Forgets everything without telling: the list of a user who signed out stays where it is kept.
    void clear()
    {
        m_writes.clear();
        m_flying.clear();
        m_booked.clear();
        m_foreignHeld.clear();
        m_foreignBooked.clear();
        m_foreignRest = Json::object();
        m_flights.clear();
    }
    // The kept list: the held writes (those on their way among them), then the booked ones not yet shown,
    // each followed by the kept entries this build does not read, as they were.
    Json toJson() const;
    // Adds what a kept list holds, except keys already known. An entry this build does not read (one a
    // newer build wrote) is kept as it was and written back with the list: dropping it could free the
    // key of a write that went. A value that is not a kept list at all (not a map, or lists that are not
    // lists) changes nothing and gives false: the caller must not write over it.
    bool merge(const Json &kept);

private:
    void changed()
    {
        if (m_onChange)
            m_onChange();
    }

    std::function<void()> m_onChange;
    std::vector<HeldWrite> m_writes;
    std::vector<HeldWrite> m_flying;
    std::vector<HeldWrite> m_booked;
    std::map<QString, int> m_flights;
    // What a kept list held that this build does not read, written back untouched.
    std::vector<Json> m_foreignHeld;
    std::vector<Json> m_foreignBooked;
    Json m_foreignRest = Json::object();
};

} // namespace orv
