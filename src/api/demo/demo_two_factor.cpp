// Two-factor enrolment and recovery codes of the demo server. One fixed demo code (or the real
// current code of the example secret) stands for the authenticator; recovery codes are drawn, spent
// once each and never issued again.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_rng.h"
#include "api/demo/demo_security_api.h"
#include "api/demo/demo_texts.h"
#include "api/demo/demo_totp.h"
#include "api/models/security_records.h"
#include "api/models/session.h"

#include <QUrl>

#include <set>

namespace orv {

namespace {

const QString &demoTotpSecret()
{
    static const QString secret = QStringLiteral("QRSB0JZF8URAG7KS");
    return secret;
}

const QString &demoTotpIssuer()
{
    static const QString issuer = QStringLiteral("Q-SOLMI");
    return issuer;
}

// Fifteen minutes, counted from the demo clock for the expiry that totpSetup hands out with the
// secret.
constexpr qint64 kTotpSetupSeconds = 900;
// Twelve hours, the life stated for the token that totpConfirm returns when a forced setup is
// completed.
constexpr qint64 kForcedSignInSeconds = 43200;

// The demo code, or the authenticator's real current code of the example secret.
bool totpCodeOk(const DemoFrame &d, const QString &code)
{
    // The configured code is tried first and needs no clock, so it works at every hour; anything
    // else has to match the secret at the frame's current time. A secret that cannot be decoded
    // leaves only the configured code.
    if (code == d.options.secondFactorCode)
        return true;
    const std::optional<QByteArray> key = demoBase32Decode(demoTotpSecret());
    return key && demoTotpAccepts(*key, d.now().toSecsSinceEpoch(), code);
}

ApiError totpPasswordWrong()
{
    const QString message = QStringLiteral("Joriy parol notoʻgʻri");
    return demoError(QStringLiteral("CURRENT_PASSWORD_WRONG"), message, 422, Json(),
                    FieldErrors{{QStringLiteral("password"), {message}}});
}

ApiError totpInvalidCode(const QString &message)
{
    return demoError(QStringLiteral("INVALID_2FA_CODE"), message, 409);
}

// Must be applied before a typed code is compared with the stored set, which is in capitals. The
// dash is kept: abcde-fghjk becomes ABCDE-FGHJK, but the same letters without a dash match
// nothing.
QString normalisedRecoveryCode(const QString &code)
{
    return code.trimmed().toUpper();
}

} // namespace

// Builds a set from the generation and the codes to avoid, with no other input: the same arguments
// give the same ten codes again, so a caller that wants a new set has to pass another generation.
QStringList demoRecoveryCodes(qint64 generation, const QStringList &avoid)
{
    // Thirty-two characters, indexes 0 to 31, without I, O, 0 and 1, which are easily misread. The
    // range given to the generator below must follow the length.
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    DemoRng rng(0x5EC0DE5ULL * 1000003ULL + std::uint64_t(generation));
    QStringList out;
    while (out.size() < 10) {
        QString code;
        for (int i = 0; i < 10; ++i) {
            if (i == 5)
                code.append(u'-');
            code.append(QLatin1Char(kAlphabet[rng.between(0, 31)]));
        }
        // A repeat or a spent code is dropped and drawn again, so the loop ends only with ten
        // distinct codes.
        if (!out.contains(code) && !avoid.contains(code))
            out.append(code);
    }
    return out;
}

namespace {

// A fresh set: every issue draws a new generation, and codes spent before are never issued again.
QStringList issueRecoveryCodes(DemoPackState &f)
{
    // The counter moves before the draw, and the result replaces the whole set, so codes left over
    // from the previous one stop matching at once.
    f.recoveryCodes = demoRecoveryCodes(++f.recoveryGeneration, f.spentRecoveryCodes);
    return f.recoveryCodes;
}

} // namespace

QCoro::Task<TotpStatus> DemoSecurityApi::totpStatus()
{
    const DemoVisit visit = co_await demo().wait();
    const DemoPackState &f = demo().pack;
    TotpStatus status;
    status.enabled = f.totpEnabled;
    status.required = false;
    status.pendingSetup = f.pendingSetup.has_value();
    if (f.totpEnabled)
        status.recoveryCodesLeft = f.recoveryCodes.size();
    co_return status;
}

QCoro::Task<TotpSetup> DemoSecurityApi::totpSetup(std::optional<QString> code,
                                                  std::optional<QString> password,
                                                  std::optional<QString> recoveryCode)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    DemoPackState &f = d.pack;
    // A forced setup asks for neither password nor code. Otherwise the password is checked first,
    // and a second proof is needed only when an authenticator is already on.
    if (!f.forcedSetup) {
        if (!password || password->isEmpty() || *password != d.options.password)
            throw totpPasswordWrong();
        if (f.totpEnabled) {
            // Replacing the authenticator: the current code or an unspent recovery code, which stays
            // unspent.
            const bool codeOk = code && totpCodeOk(d, *code);
            const bool recoveryOk =
                recoveryCode && f.recoveryCodes.contains(normalisedRecoveryCode(*recoveryCode));
            if (!codeOk && !recoveryOk)
                throw totpInvalidCode(QStringLiteral("Joriy kod yoki zaxira kod notoʻgʻri"));
        }
    }
    TotpSetup setup;
    setup.secret = demoTotpSecret();
    // The user name is percent-encoded, so a character such as ? or & in it cannot cut the link
    // short.
    setup.otpauthUri = QStringLiteral("otpauth://totp/") + demoTotpIssuer() + u':' +
                       QString::fromLatin1(QUrl::toPercentEncoding(d.me().username, "!*'()")) +
                       QStringLiteral("?secret=") + demoTotpSecret() + QStringLiteral("&issuer=") +
                       demoTotpIssuer();
    setup.expiresAt = d.now().addSecs(kTotpSetupSeconds);
    // Starting again overwrites an unfinished setup. totpEnabled is untouched here, so an
    // authenticator already on stays on until totpConfirm.
    f.pendingSetup = setup;
    f.event(QStringLiteral("totp.setup"));
    auto written = setup;
    demo().names(DemoAuditObject{QStringLiteral("user"), demo().currentUserId, Json{{"name", demo().me().name.toStdString()}}});
    co_return written;
}

QCoro::Task<TotpConfirmResult> DemoSecurityApi::totpConfirm(QString code)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    DemoPackState &f = d.pack;
    if (!f.pendingSetup)
        throw demoError(QStringLiteral("TOTP_SETUP_NOT_STARTED"), QStringLiteral("Avval sozlashni boshlang"),
                       409);
    if (!totpCodeOk(d, code.trimmed()))
        throw totpInvalidCode(QStringLiteral("Kod notoʻgʻri yoki eskirgan"));
    f.totpEnabled = true;
    f.totpEnabledAt = d.now();
    // Confirming uses the setup up: a second call with the same code ends in
    // TOTP_SETUP_NOT_STARTED.
    f.pendingSetup.reset();
    TotpConfirmResult result;
    result.recoveryCodes = issueRecoveryCodes(f);
    f.event(QStringLiteral("totp.confirm"));
    d.names(DemoAuditObject{QStringLiteral("user"), d.currentUserId, Json{{"name", d.me().name.toStdString()}}});
    // Read before it is cleared, because only a forced setup also gets a token, an expiry and the
    // user; a voluntary one returns just the recovery codes.
    const bool forced = f.forcedSetup;
    f.forcedSetup = false;
    if (forced) {
        result.token = QStringLiteral("fake-pass1-qvrz");
        result.expiresAt = d.now().addSecs(kForcedSignInSeconds);
        result.user = DemoFrame::userInfo(d.me());
    }
    co_return result;
}

QCoro::Task<QStringList> DemoSecurityApi::totpRecoveryCodes(QString code, QString password)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    DemoPackState &f = d.pack;
    if (!f.totpEnabled)
        throw demoError(QStringLiteral("TOTP_NOT_ENABLED"), QStringLiteral("Ikki bosqichli kirish yoqilmagan"),
                       409);
    // Both proofs are checked before the new set is issued, so a wrong password or code leaves the
    // old codes in force.
    if (password != d.options.password)
        throw totpPasswordWrong();
    if (!totpCodeOk(d, code.trimmed()))
        throw totpInvalidCode(QStringLiteral("Kod notoʻgʻri"));
    // The codes of the old set that were never used are void from now on.
    const QStringList codes = issueRecoveryCodes(f);
    f.event(QStringLiteral("totp.recovery"));
    auto written = codes;
    demo().names(DemoAuditObject{QStringLiteral("user"), demo().currentUserId, Json{{"name", demo().me().name.toStdString()}}});
    co_return written;
}

QCoro::Task<LoginResult> DemoSecurityApi::verifyRecoveryCode(QString challenge, QString recoveryCode)
{
    Q_UNUSED(challenge);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    DemoPackState &f = d.pack;
    const QString code = normalisedRecoveryCode(recoveryCode);
    if (code.isEmpty() || !f.recoveryCodes.contains(code))
        throw totpInvalidCode(QStringLiteral("Zaxira kod notoʻgʻri yoki ishlatilgan"));
    // The code moves from the live set to the spent list: a second try no longer finds it, and
    // demoRecoveryCodes avoids it in later sets.
    f.recoveryCodes.removeAll(code);
    f.spentRecoveryCodes.append(code);
    f.event(QStringLiteral("totp.recovery.login"));
    d.lastAuthAt = d.now();
    LoginResult result;
    result.token = QStringLiteral("fake-pass1-wuxlimab");
    result.user = DemoFrame::userInfo(d.me());
    result.twoFactorRequired = false;
    result.totpSetupRequired = false;
    auto written = result;
    demo().names(DemoAuditObject{QStringLiteral("user"), demo().currentUserId, Json{{"name", demo().me().name.toStdString()}}});
    co_return written;
}

} // namespace orv
