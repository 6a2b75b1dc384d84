#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace orv {

class ApiError;

// How a write ended, as far as the server's books go.
enum class WriteOutcome {
    // The server took it: a result, or a 202 that queued it for approval or phone confirmation.
    Done,
    // The server answered and refused (a 4xx with the server's own error code, a decision): nothing
    // was booked.
    Refused,
    // No answer the client can trust (network failure, time-out, 500 and above, a 3xx, a 4xx whose
    // code was made from the status line, "still in progress", any other failure): the write may or
    // may not have been booked.
    Unclear,
};

// An answer that is no decision: the server has the write but has not finished it (or does not say
// whether it did). It settles through the command-status check, never as a refusal.
bool isUndecided(const ApiError &error);
// The server's own word, in answer to the command-status question, that it never saw a write under the
// key: status 404 with the code NOT_FOUND that the server wrote itself. A 404 whose code was made from
// the status line (a proxy's, a wrong route's) says nothing about the write and frees no key.
bool isNeverSeen(const ApiError &error);
// The server holds another request under the key (IDEMPOTENCY_PAYLOAD_MISMATCH): this request was
// refused and nothing of it was booked, whatever became of the other one; the key can carry nothing
// else, so it is spent for this write too.
bool isKeySpent(const ApiError &error);
// The one rule for a definite answer; a null failure is a success.
WriteOutcome writeOutcome(const std::exception_ptr &failure);
inline bool isDefiniteAnswer(const std::exception_ptr &failure)
{
    return writeOutcome(failure) != WriteOutcome::Unclear;
}

// The idempotency key of one write (a form, a dialog, an action of a page). A key lives until a
// definite answer. After an unclear outcome the key stays bound to the payload it went out with and
// nothing else may go under it: only the same payload again (the server then answers the first send)
// or the command-status check settles it. After a definite answer the next send gets a new key.
class IdempotencyKey
{
public:
    IdempotencyKey() = default;
    // A key made elsewhere (a draft that carries the key it was first sent with).
    explicit IdempotencyKey(QString preset);

    // The key for a send of this payload (its text form), or none while an unclear send of another
    // payload holds the key.
    std::optional<QString> keyFor(const QString &payload);
    // The key the next send will carry, made now when there is none (a draft saved before the send
    // carries it, so the server knows the send as a retry of that draft).
    QString reserve();
    // The send under the current key ended so.
    void settle(WriteOutcome outcome);
    // The command-status check answered: carried out (Done) or not (the key is free again).
    void resolve(bool carriedOut);
    // Takes over a key that an unclear send of this payload holds elsewhere (a form closed since).
    void adopt(QString key, QString payload);
    // From now on a definite answer keeps the key: one key for every send of one thing until renew().
    // A refusal leaves the kept key free for a changed payload (the server stored nothing under it);
    // once the server took a payload under it (booked, or waiting for an approval or a phone), the key
    // is bound to that payload and no other goes under it until renew().
    void keepUntilRenewed() { m_kept = true; }
    // Drops the key: the next send gets a new one.
    void renew();
    // An unclear send holds the key: the inputs stay as they were sent.
    bool isLocked() const { return m_locked; }
    // The server took a payload under the kept key: only that payload goes under it until renew().
    bool isBound() const { return m_bound; }
    // The payload an unclear send holds the key for.
    std::optional<QString> heldPayload() const { return m_locked ? m_payload : std::nullopt; }
    // Whether a send of this payload would get a key now.
    bool accepts(const QString &payload) const { return !(m_locked || m_bound) || m_payload == payload; }
    // The key of the current send, none before the first send and after a definite answer.
    const std::optional<QString> &current() const { return m_key; }

private:
    std::optional<QString> m_key;
    std::optional<QString> m_payload;
    bool m_locked = false;
    bool m_bound = false;
    bool m_kept = false;
};

} // namespace orv
