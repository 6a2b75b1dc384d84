#pragma once

#include "api/http/http_orv_api.h"
#include "api/http/transport.h"
#include "api/json.h"

#include <QString>

#include <memory>
#include <optional>

namespace orv {

// How the attempts of one call go. Every entry of the request frame (the envelope, byte and file
// downloads, the face operations, the file upload) states its rules here; one loop applies them.
struct AttemptRules
{
    // The most sends. The attempt that reaches it is the last: no wait for a command in progress
    // and no retry after it.
    int limit = 1;
    // A transport failure of attempt i is retried (wait, probe, send again) only while i is at most
    // this and not the last; it needs an idempotency key.
    int retryThrough = 0;
    // A first attempt without a key is sent once more at once when it provably never reached the
    // server (no connection could be made, or a kept connection ended before any byte of the
    // request was written); a GET also when its connection ended or its answer could not be read
    // after it was sent. A write without a key that may have reached the server is never sent again.
    bool silentSecondTry = false;

    enum class Probe {
        // A command that succeeded with data settles the call, unless its stored answer waits for an
        // approval or a phone confirmation: that wait is raised, as is a pending approval the probe
        // itself is answered with; other failures of the probe are dropped.
        Settle,
        // Only a command that succeeded with a data object settles the call; anything else, a pending
        // approval included (stored, or the probe's own answer), leads to the next attempt.
        SettleWithObject,
    };
    Probe probe = Probe::Settle;

    enum class Pending {
        None,
        Approval,
        ApprovalOrPhone,
    };
    // Which 202 answers are raised as a wait for someone else.
    Pending pending = Pending::None;

    enum class Refusal {
        // The common failure mapping and its session callbacks.
        Frame,
        // The face operations' own mapping.
        Face,
    };
    Refusal refusal = Refusal::Frame;
    bool quietLock = false;
    bool soon = false;

    // A successful answer is a file: its bytes are not decoded, and an error answer's body counts
    // only when it is UTF-8 JSON.
    bool rawAnswer = false;
    // An answer with a status the transport refuses (above 599) is still read as the answer.
    bool answerOnBadResponse = false;
    // A 428 FACE_REQUIRED answer may be replayed after a face check.
    bool faceReplay = true;
};

// One call through the request frame: what every attempt sends, and the rules of its attempts.
struct FrameCall
{
    QString method;
    QString path;
    ApiCall call;
    QString accept = QStringLiteral("application/json");
    // GETs on the accounting paths carry the chosen firm.
    bool firmQuery = true;
    TransportTimeouts timeouts;
    // The most bytes of an answer kept in memory.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    // When set, a successful answer's body streams here instead, under the sink's limit.
    std::shared_ptr<BodySink> sink;
    AttemptRules rules;
};

// How a call ended well: with an answer, or settled by the command-status probe.
struct AttemptOutcome
{
    // The successful answer (without its body when it went to the call's sink).
    HttpResponse answer;
    // The answer's body as JSON (null for a file).
    Json body;
    // The data the probe found when a lost answer was settled by it.
    std::optional<Json> settled;
};

} // namespace orv
