/*
 * Runs the demo's face checks as a two-step exchange: a challenge names the steps to film, then a
 * verification or an enrolment spends that challenge and returns a short-lived ticket. Both
 * endings share one capture check, which looks at the number and size of the frames and not at
 * their content. Failed captures and wrong passwords feed one count per user, and enough of them
 * within the window lock that user out of challenges, verification and enrolment alike.
 * Challenges, failures and locks live in the frame's face state, while the enrolled users and the
 * current ticket sit on the frame itself.
 */
#include "api/demo/demo_face_api.h"

#include "api/api_error.h"
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/models/face.h"
#include "money/format.h"

#include <array>
#include <utility>

namespace orv {

namespace {

constexpr qint64 kFaceChallengeSeconds = 90;
constexpr qint64 kFaceTicketSeconds = 300;
constexpr qsizetype kFaceMinFrames = 3;
constexpr qsizetype kFaceMaxFrames = 12;
// Applies to the frames of all steps of one capture together; exactly 8 MB still passes.
constexpr qint64 kFaceMaxCaptureBytes = 8 * 1024 * 1024;
constexpr int kFaceFailuresToLock = 5;
constexpr qint64 kFaceFailureWindowSeconds = 600;
constexpr qint64 kFaceLockSeconds = 600;

ApiError faceNotEnrolledError()
{
    return demoError(QStringLiteral("FACE_NOT_ENROLLED"), QStringLiteral("Yuz shabloni yoʻq"), 409,
                    Json{{"can_self_enroll", true}});
}

ApiError faceAlreadyEnrolledError()
{
    return demoError(QStringLiteral("FACE_ALREADY_ENROLLED"),
                    QStringLiteral("Yuz allaqachon roʻyxatdan oʻtgan"), 409);
}

void checkFaceLock(DemoFrame &d)
{
    const DemoFaceState &face = d.features->face;
    const auto it = face.lockedUntil.find(d.currentUserId);
    // Old locks stay in the map, so finding an entry is not enough: its end must still lie ahead.
    // A lock is over at the very second it ends.
    if (it == face.lockedUntil.end() || !(it->second > d.now()))
        return;
    const QDateTime &end = it->second;
    throw demoError(QStringLiteral("FACE_LOCKED"),
                   QStringLiteral("Koʻp muvaffaqiyatsiz urinish — ") + Fmt::time(end) +
                       QStringLiteral(" gacha kuting"),
                   429, Json{{"locked_until", end.toString(Qt::ISODate).toStdString()}});
}

// Counts a failed attempt; the fifth within the window locks the user and starts the count anew.
void faceFailed(DemoFrame &d)
{
    DemoFaceState &face = d.features->face;
    const QDateTime now = d.now();
    std::vector<QDateTime> &list = face.failures[d.currentUserId];
    list.push_back(now);
    // A failure 600 seconds old still counts and one 601 seconds old is dropped. Pruning comes
    // before the count, so four stale failures and a new one do not lock.
    std::erase_if(list, [&now](const QDateTime &t) { return t.secsTo(now) > kFaceFailureWindowSeconds; });
    if (list.size() >= std::size_t(kFaceFailuresToLock)) {
        list.clear();
        face.lockedUntil[d.currentUserId] = now.addSecs(kFaceLockSeconds);
    }
}

FaceTicket issueFaceTicket(DemoFrame &d)
{
    const QDateTime now = d.now();
    FaceTicket t;
    t.ticket = QStringLiteral("demo-face-") + QString::number(now.toMSecsSinceEpoch() * 1000);
    t.expiresAt = now.addSecs(kFaceTicketSeconds);
    // The frame holds a single ticket, so issuing one replaces the last, together with the request
    // token it was issued under.
    d.faceTicket = t;
    d.faceTicketToken = d.request.token();
    return t;
}

// Spends the challenge and throws unless the capture fits it. The challenge must exist, be unused
// and unexpired, and belong to this user and purpose; any mismatch gives the same error and is not
// counted as a failure.
void checkFaceCapture(DemoFrame &d, const QString &challengeId, const FaceFrames &frames, FacePurpose purpose)
{
    checkFaceLock(d);
    DemoFaceState &face = d.features->face;
    const auto it = face.challenges.find(challengeId);
    if (it == face.challenges.end() || it->second.used || it->second.userId != d.currentUserId ||
        it->second.purpose != purpose || it->second.expiresAt < d.now())
        throw demoError(QStringLiteral("FACE_CHALLENGE_EXPIRED"),
                       QStringLiteral("Tekshiruv muddati oʻtgan — qaytadan boshlang"), 410);
    DemoFaceChallenge &challenge = it->second;
    // Marked before the frames are looked at, so a rejected capture also uses up its challenge and
    // the user has to ask for a new one.
    challenge.used = true;
    qint64 bytes = 0;
    for (const QString &step : std::as_const(challenge.steps)) {
        const QList<QByteArray> *given = frames.find(step);
        // A step missing from the capture is treated as an empty list and so fails the minimum of
        // three frames.
        const QList<QByteArray> none;
        const QList<QByteArray> &list = given ? *given : none;
        const bool emptyFrame =
            std::any_of(list.begin(), list.end(), [](const QByteArray &f) { return f.isEmpty(); });
        if (list.size() < kFaceMinFrames || list.size() > kFaceMaxFrames || emptyFrame) {
            // Recorded before the throw. The fifth failure still answers with this error; the lock
            // shows from the next call on.
            faceFailed(d);
            throw demoError(QStringLiteral("FACE_NOT_DETECTED"), QStringLiteral("Yuz topilmadi"), 422,
                           Json{{"step", step.toStdString()}});
        }
        for (const QByteArray &f : list)
            bytes += f.size();
    }
    // An oversized capture is refused without counting as a failed attempt, though its challenge
    // is already spent.
    if (bytes > kFaceMaxCaptureBytes)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kadrlar hajmi 8 MB dan oshdi"),
                       422);
}

} // namespace

QCoro::Task<FaceStatus> DemoFaceApi::faceStatus()
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    FaceStatus s;
    s.enrolled = d.faceEnrolled.count(d.currentUserId) > 0;
    s.requiredForSettings = true;
    s.canSelfEnroll = !s.enrolled;
    const auto &locks = d.features->face.lockedUntil;
    // Only a lock still running is reported; one that has passed leaves the field unset.
    if (const auto it = locks.find(d.currentUserId); it != locks.end() && it->second > d.now())
        s.lockedUntil = it->second;
    co_return s;
}

QCoro::Task<FaceChallenge> DemoFaceApi::faceChallenge(FacePurpose purpose)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    checkFaceLock(d);
    const bool enrolled = d.faceEnrolled.count(d.currentUserId) > 0;
    if (purpose == FacePurpose::Settings && !enrolled)
        throw faceNotEnrolledError();
    if (purpose == FacePurpose::Enroll && enrolled)
        throw faceAlreadyEnrolledError();
    DemoFaceState &face = d.features->face;
    // A Fisher–Yates shuffle on the demo's own draws, so the order is the same everywhere.
    std::array<QString, 3> moves{QStringLiteral("turn_left"), QStringLiteral("turn_right"),
                                 QStringLiteral("eyes_closed")};
    // Three moves need two swaps, at i = 2 and then i = 1; the first place is settled by what
    // remains.
    for (qint64 i = qint64(moves.size()) - 1; i > 0; --i)
        std::swap(moves[std::size_t(i)], moves[std::size_t(face.random.between(0, i))]);
    DemoFaceChallenge c;
    c.id = QStringLiteral("demo-ch-") + QString::number(++face.challengeCount);
    c.userId = d.currentUserId;
    c.purpose = purpose;
    // Each challenge starts at the center and takes two of the three shuffled moves, so one move
    // is always left out.
    c.steps = {QStringLiteral("center"), moves[0], moves[1]};
    c.expiresAt = d.now().addSecs(kFaceChallengeSeconds);
    // Stored under its id without touching the user's earlier challenges, which stay usable until
    // spent or expired.
    face.challenges[c.id] = c;
    FaceChallenge out;
    out.challengeId = c.id;
    out.steps = c.steps;
    out.stepSeconds = 2.5;
    out.fps = 5;
    out.frameWidth = 480;
    out.maxFramesPerStep = kFaceMaxFrames;
    co_return out;
}

QCoro::Task<FaceTicket> DemoFaceApi::faceVerify(QString challengeId, FaceFrames frames)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    checkFaceCapture(d, challengeId, frames, FacePurpose::Settings);
    if (d.faceEnrolled.count(d.currentUserId) == 0)
        throw faceNotEnrolledError();
    // Success wipes the failures, so four misses before it do not count towards a later lock.
    d.features->face.failures.erase(d.currentUserId);
    d.names(DemoAuditObject{QStringLiteral("user"), d.currentUserId, Json{{"name", d.me().name.toStdString()}}});
    co_return issueFaceTicket(d);
}

QCoro::Task<FaceTicket> DemoFaceApi::faceEnroll(QString challengeId, FaceFrames frames, QString password)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    // The lock is checked before the password: a locked user learns nothing about the password.
    checkFaceLock(d);
    if (password.isEmpty())
        throw demoError(QStringLiteral("REAUTH_REQUIRED"), QStringLiteral("Parolni kiriting"), 422, Json(),
                       FieldErrors{{QStringLiteral("password"), {QStringLiteral("Parol majburiy")}}});
    // A wrong password counts as a failure like a bad capture does; an empty one, refused above,
    // does not.
    if (password != d.options.password) {
        faceFailed(d);
        throw demoError(QStringLiteral("INVALID_PASSWORD"), QStringLiteral("Parol notoʻgʻri"), 422, Json(),
                       FieldErrors{{QStringLiteral("password"), {QStringLiteral("Parol notoʻgʻri")}}});
    }
    // Tested after the password but before the capture, so an enrolled user's call does not spend
    // a challenge.
    if (d.faceEnrolled.count(d.currentUserId) > 0)
        throw faceAlreadyEnrolledError();
    checkFaceCapture(d, challengeId, frames, FacePurpose::Enroll);
    // Enrolment is recorded only once the password and the capture have both passed, since each
    // check above leaves by throwing.
    d.faceEnrolled.insert(d.currentUserId);
    d.features->face.failures.erase(d.currentUserId);
    d.names(DemoAuditObject{QStringLiteral("user"), d.currentUserId, Json{{"name", d.me().name.toStdString()}}});
    co_return issueFaceTicket(d);
}

} // namespace orv
