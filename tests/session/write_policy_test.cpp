#include "api/api_error.h"
#include "session/write_outcome.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace write_policy_test {

using namespace orv;

namespace {

std::exception_ptr thrown(const std::function<void()> &fail)
{
    try {
        fail();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

ApiError answer(const char *code, int status)
{
    return ApiError(QString::fromLatin1(code), QString(), status);
}

TEST(WriteOutcomeRule, EveryEndIsDoneRefusedOrUnclear)
{
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        WriteOutcome outcome;
    };
    const Case cases[] = {
        {"success", nullptr, WriteOutcome::Done},
        {"202 queued for approval", [] { throw PendingApproval(Json::object(), 5, QStringLiteral("money")); },
         WriteOutcome::Done},
        {"202 phone confirmation", [] { throw PendingPhoneConfirm(9); }, WriteOutcome::Done},
        {"400", [] { throw answer("BAD_REQUEST", 400); }, WriteOutcome::Refused},
        {"403", [] { throw answer("FORBIDDEN", 403); }, WriteOutcome::Refused},
        {"404", [] { throw answer("NOT_FOUND", 404); }, WriteOutcome::Refused},
        {"409 conflict", [] { throw answer("CONFLICT", 409); }, WriteOutcome::Refused},
        // The server has the write and has not decided: never a refusal, whatever the status.
        {"409 still in progress", [] { throw answer("IDEMPOTENCY_IN_PROGRESS", 409); },
         WriteOutcome::Unclear},
        {"still in progress under another status", [] { throw answer("IDEMPOTENCY_IN_PROGRESS", 425); },
         WriteOutcome::Unclear},
        {"408 the server stopped waiting", [] { throw answer("REQUEST_TIMEOUT", 408); }, WriteOutcome::Unclear},
        // Another request holds the key: the server ran nothing of this one. What the other one did is
        // not this write's end (the key's status would tell that one booked, under this write's name).
        {"409 the key went with another payload", [] { throw answer("IDEMPOTENCY_PAYLOAD_MISMATCH", 409); },
         WriteOutcome::Refused},
        {"another payload, the code made from the status line",
         [] {
             ApiError e(QStringLiteral("IDEMPOTENCY_PAYLOAD_MISMATCH"), QString(), 409);
             e.codeFromStatus = true;
             throw e;
         },
         WriteOutcome::Unclear},
        // No code of the server's own: a proxy's or a wrong route's page says nothing of the write.
        {"empty 404", [] { throw ApiError::fromEnvelope(Json(), 404); }, WriteOutcome::Unclear},
        {"HTML 403", [] { throw ApiError::fromEnvelope(Json("<html>denied</html>"), 403); }, WriteOutcome::Unclear},
        {"409 with a message and no code",
         [] { throw ApiError::fromEnvelope(Json{{"message", "busy"}}, 409); }, WriteOutcome::Unclear},
        {"the server's own 404", [] { throw ApiError::fromEnvelope(Json{{"error", {{"code", "NOT_FOUND"}}}}, 404); },
         WriteOutcome::Refused},
        {"302", [] { throw ApiError::fromEnvelope(Json(), 302); }, WriteOutcome::Unclear},
        {"a 3xx with a code", [] { throw answer("MOVED", 301); }, WriteOutcome::Unclear},
        {"422", [] { throw answer("VALIDATION_FAILED", 422); }, WriteOutcome::Refused},
        {"499", [] { throw answer("X", 499); }, WriteOutcome::Refused},
        {"network failure", [] { throw answer("NETWORK", 0); }, WriteOutcome::Unclear},
        {"time-out", [] { throw answer("TIMEOUT", 0); }, WriteOutcome::Unclear},
        // A network code never counts as an answer, whatever status it carries.
        {"network code with a status", [] { throw answer("NETWORK", 400); }, WriteOutcome::Unclear},
        {"no status at all", [] { throw answer("BAD_RESPONSE", 0); }, WriteOutcome::Unclear},
        {"500", [] { throw answer("INTERNAL", 500); }, WriteOutcome::Unclear},
        {"503", [] { throw answer("UNAVAILABLE", 503); }, WriteOutcome::Unclear},
        {"not an API error", [] { throw std::runtime_error("socket gone"); }, WriteOutcome::Unclear},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::exception_ptr failure = c.fail ? thrown(c.fail) : nullptr;
        EXPECT_EQ(writeOutcome(failure), c.outcome);
        EXPECT_EQ(isDefiniteAnswer(failure), c.outcome != WriteOutcome::Unclear);
    }
}

// A script of presses and ends: "a:new" sends payload a and expects a key never seen before, "a:same"
// the key of the last send, "a:none" no key at all; "done", "refused", "unclear" end the last send;
// "checked:yes"/"checked:no" is the command-status check's answer; "locked"/"free" test the inputs;
// "takes:b"/"holds:b" whether payload b would get a key; "reserve" makes the next key ("a:reserved");
// "keep" keeps the key until "renew".
struct Script
{
    const char *name;
    QStringList steps;
    QString preset;
};

void play(const Script &script)
{
    SCOPED_TRACE(script.name);
    IdempotencyKey key(script.preset);
    QStringList seen;
    if (!script.preset.isEmpty())
        seen << script.preset;
    QString last;
    for (const QString &step : script.steps) {
        SCOPED_TRACE(step.toStdString());
        const QStringList parts = step.split(u':');
        const QString verb = parts.value(0);
        if (verb == u"done" || verb == u"refused" || verb == u"unclear") {
            key.settle(verb == u"done"      ? WriteOutcome::Done
                       : verb == u"refused" ? WriteOutcome::Refused
                                            : WriteOutcome::Unclear);
        } else if (verb == u"keep") {
            key.keepUntilRenewed();
        } else if (verb == u"renew") {
            key.renew();
        } else if (verb == u"checked") {
            key.resolve(parts.value(1) == u"yes");
        } else if (verb == u"reserve") {
            const QString reserved = key.reserve();
            EXPECT_EQ(key.reserve(), reserved) << "a reserved key stays until it is used";
            if (!seen.contains(reserved))
                seen << reserved;
            last = reserved;
        } else if (verb == u"locked" || verb == u"free") {
            EXPECT_EQ(key.isLocked(), verb == u"locked");
        } else if (verb == u"takes" || verb == u"holds") {
            EXPECT_EQ(key.accepts(parts.value(1)), verb == u"takes");
        } else {
            const std::optional<QString> got = key.keyFor(verb);
            const QString want = parts.value(1);
            if (want == u"none") {
                EXPECT_FALSE(got.has_value());
                continue;
            }
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(key.current(), got);
            if (want == u"same" || want == u"reserved") {
                EXPECT_EQ(*got, last);
            } else if (want == u"preset") {
                EXPECT_EQ(*got, script.preset);
            } else {
                EXPECT_FALSE(seen.contains(*got)) << "a key went out for a second write";
                EXPECT_EQ(got->size(), 36);
            }
            seen << *got;
            last = *got;
        }
    }
}

TEST(IdempotencyKeyPolicy, AKeyLivesUntilADefiniteAnswer)
{
    const Script scripts[] = {
        {"a success retires the key", {"a:new", "done", "free", "a:new"}, QString()},
        {"a refusal retires the key for the same payload", {"a:new", "refused", "free", "a:new"}, QString()},
        {"a changed payload after a refusal gets a new key",
         {"a:new", "refused", "b:new", "done", "b:new"},
         QString()},
        {"after an unclear end the same payload goes under the same key",
         {"a:new", "unclear", "locked", "a:same", "unclear", "a:same", "done", "free", "a:new"},
         QString()},
        {"after an unclear end another payload goes nowhere",
         {"a:new", "unclear", "holds:b", "takes:a", "b:none", "locked", "a:same", "refused", "takes:b",
          "b:new"},
         QString()},
        {"an unclear end then a definite one frees the inputs",
         {"a:new", "unclear", "a:same", "refused", "free"},
         QString()},
        {"a press that never ended does not lock", {"a:new", "free", "b:new"}, QString()},
        {"the status check finds it carried out",
         {"a:new", "unclear", "checked:yes", "free", "a:new"},
         QString()},
        {"the status check finds it not carried out",
         {"a:new", "unclear", "checked:no", "free", "b:new"},
         QString()},
        {"a preset key goes with the first payload",
         {"a:preset", "unclear", "a:same", "b:none"},
         QStringLiteral("11111111-2222-4333-8444-555555555555")},
        {"a preset key is retired like any other",
         {"a:preset", "done", "a:new"},
         QStringLiteral("11111111-2222-4333-8444-555555555555")},
        {"a reserved key goes with the next payload",
         {"reserve", "a:reserved", "unclear", "b:none"},
         QString()},
        {"after a definite answer a new key is reserved",
         {"a:new", "refused", "reserve", "b:reserved"},
         QString()},
        {"locked, the reserved key is the held one",
         {"a:new", "unclear", "reserve", "a:same", "b:none"},
         QString()},
        // A refusal stored nothing under the key, so a changed payload may take it; once the server took a
        // payload (booked, or waiting for the owner's phone), no other goes under the key until the user
        // starts a new one.
        {"a kept key outlives a refusal and a changed payload, and a success binds it",
         {"keep", "a:new", "refused", "free", "b:same", "done", "holds:a", "a:none", "takes:b", "b:same", "renew",
          "a:new"},
         QString()},
        {"a kept key is still bound to its payload after an unclear end",
         {"keep", "a:new", "unclear", "locked", "b:none", "a:same", "refused", "b:same"},
         QString()},
        {"a kept key found carried out stays, so the same press replays",
         {"keep", "a:new", "unclear", "checked:yes", "free", "holds:b", "a:same", "renew", "b:new"},
         QString()},
    };
    for (const Script &s : scripts)
        play(s);
}

} // namespace
} // namespace write_policy_test
