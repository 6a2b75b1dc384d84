/*
 * Reads the signed-in user, login answers, devices, sessions, firms, command results, drafts and
 * update offers from JSON, and answers small questions about them. `UserInfo` also writes itself
 * back in a form that its own `fromJson` reads. `LoginResult` and `DraftInfo` build on other
 * helpers for nested or encoded values. For an update, `AppUpdateInfo::fromConfig` decides whether
 * there is an offer, `kind` works out the package type, and `safeFileName` relies on `kind` to
 * choose the extension it enforces.
 */
#include "api/models/session.h"

#include "api/json_rules.h"
#include "api/safe_file_name.h"
#include "api/write_key_wire.h"
#include "l10n/text_rules.h"

#include <QRegularExpression>

namespace orv {

namespace {

// The first character of a word, a surrogate pair kept whole, upper-cased.
QString firstLetter(QStringView word)
{
    // A character outside the basic plane takes two `QChar` units, and keeping only the first
    // would leave a broken half. The size test guards the look at `word[1]`.
    const qsizetype n = (word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate()) ? 2 : 1;
    return word.left(n).toString().toUpper();
}

QList<qint64> intList(const Json &v)
{
    QList<qint64> out;
    // Anything but a list gives an empty result, so a missing field means no ids.
    if (!v.is_array())
        return out;
    out.reserve(qsizetype(v.size()));
    // No element is skipped: a text that is no number is added as 0.
    for (const Json &e : v)
        out.append(jr::i(e));
    return out;
}

std::optional<Json> mapOrNone(const Json &v)
{
    // A list, text or number counts as no value, so callers that get a value always hold an
    // object.
    return v.is_object() ? std::optional<Json>(v) : std::nullopt;
}

} // namespace

UserInfo UserInfo::fromJson(const Json &json)
{
    UserInfo u;
    u.id = jr::i(jr::at(json, "id"));
    // Ends at the username, so a user without a full name still has something to show.
    u.fullName = jr::s(jr::firstOf(json, {"full_name", "name", "username"}));
    u.username = jr::s(jr::at(json, "username"));
    u.position = jr::s(jr::at(json, "position"));
    if (const Json &roles = jr::at(json, "roles"); roles.is_array()) {
        for (const Json &r : roles) {
            // A role may come as an object or as plain text. From {"code": "admin", "name":
            // "Administrator"} the code "admin" is kept; the name serves only when there is no
            // code.
            if (r.is_object())
                u.roles.append(jr::s(jr::firstOf(r, {"code", "name"})));
            else
                u.roles.append(jr::textForm(r));
        }
    }
    return u;
}

Json UserInfo::toJson() const
{
    Json roleList = Json::array();
    // Written as plain texts, which `fromJson` reads back through its branch for roles that are
    // not objects.
    for (const QString &r : roles)
        roleList.push_back(r.toStdString());
    Json j = Json::object();
    j["id"] = id;
    j["full_name"] = fullName.toStdString();
    j["username"] = username.toStdString();
    j["position"] = position.toStdString();
    j["roles"] = std::move(roleList);
    return j;
}

QString UserInfo::role() const
{
    // The first role in the order received stands for the user; without roles the text is empty.
    return roles.isEmpty() ? QString() : roles.first();
}

QString UserInfo::initials() const
{
    // Views into `fullName`, not copies, so they hold only while that text is unchanged.
    QList<QStringView> words;
    const QStringView name(fullName);
    qsizetype k = 0;
    // Stops after two words, so "Anna Maria Lind" gives "AM" and the last word is never reached.
    while (k < name.size() && words.size() < 2) {
        while (k < name.size() && isEcmaSpace(name[k].unicode()))
            ++k;
        const qsizetype start = k;
        while (k < name.size() && !isEcmaSpace(name[k].unicode()))
            ++k;
        // Trailing spaces leave `k` equal to `start`; without this test they would add an empty
        // word, and `firstLetter` expects at least one character.
        if (k > start)
            words.append(name.mid(start, k - start));
    }
    if (words.isEmpty())
        return QString(QChar(kInitialsPlaceholder));
    QString out = firstLetter(words[0]);
    // A single word gives a single letter: "anna" becomes "A".
    if (words.size() > 1)
        out += firstLetter(words[1]);
    return out;
}

LoginResult LoginResult::fromJson(const Json &json)
{
    LoginResult r;
    r.token = jr::sn(jr::at(json, "token"));
    r.expiresAt = jr::dt(jr::at(json, "expires_at"));
    if (const Json &user = jr::at(json, "user"); user.is_object())
        r.user = UserInfo::fromJson(user);
    r.twoFactorRequired = jr::b(jr::at(json, "two_factor_required"));
    r.challenge = jr::sn(jr::at(json, "challenge"));
    r.totpSetupRequired = jr::b(jr::at(json, "totp_setup_required"));
    r.setupTicket = jr::sn(jr::at(json, "setup_ticket"));
    r.setupExpiresAt = jr::dt(jr::at(json, "setup_expires_at"));
    return r;
}

bool LoginResult::needsTotpSetup() const
{
    // All conditions must hold: the server asks for setup, no usable token came with the answer,
    // and there is a ticket to continue with. A non-empty token means the sign-in is complete, so
    // setup is not forced even with the flag set.
    return totpSetupRequired && (!token || token->isEmpty()) && setupTicket && !setupTicket->isEmpty();
}

Device Device::fromJson(const Json &json)
{
    Device d;
    d.id = jr::i(jr::at(json, "id"));
    d.deviceUid = jr::s(jr::at(json, "device_uid"));
    d.name = jr::s(jr::at(json, "name"));
    d.platform = jr::s(jr::at(json, "platform"));
    d.appVersion = jr::s(jr::at(json, "app_version"));
    d.pinSet = jr::b(jr::at(json, "pin_set"));
    // A device without a status counts as active, so `revoked` is false for it.
    d.status = jr::s(jr::at(json, "status"), QStringLiteral("active"));
    d.lastUnlockAt = jr::dt(jr::at(json, "last_unlock_at"));
    d.user = Ref::maybe(jr::at(json, "user"));
    d.blockedUntil = jr::dt(jr::at(json, "blocked_until"));
    d.revokeReason = jr::s(jr::at(json, "revoke_reason"));
    return d;
}

bool Device::revoked() const
{
    return status == u"revoked";
}

bool Device::blockedAt(const QDateTime &time) const
{
    // The end is exclusive: blocked until 10:00, a device is blocked at 9:59 and no longer at
    // 10:00. Without an end time it is not blocked.
    return blockedUntil && *blockedUntil > time;
}

SessionInfo SessionInfo::fromJson(const Json &json)
{
    SessionInfo s;
    s.id = jr::s(jr::at(json, "id"));
    s.client = jr::s(jr::firstOf(json, {"client", "name"}));
    s.device = jr::s(jr::firstOf(json, {"device", "user_agent"}));
    s.ip = jr::s(jr::firstOf(json, {"ip", "ip_address"}));
    s.lastUsedAt = jr::dt(jr::firstOf(json, {"last_used_at", "last_active_at"}));
    s.current = jr::b(jr::firstOf(json, {"current", "is_current"}));
    return s;
}

FirmInfo FirmInfo::fromJson(const Json &json)
{
    const Json m = jr::map(json);
    FirmInfo f;
    f.id = jr::i(jr::at(m, "id"));
    f.name = jr::s(jr::at(m, "name"));
    f.bankIds = intList(jr::at(m, "bank_ids"));
    f.cashboxIds = intList(jr::at(m, "cashbox_ids"));
    return f;
}

bool FirmInfo::ownsAccount(const AccountRef &account) const
{
    // Bank and cashbox ids are separate number ranges, so the type must pick the list: cashbox 5
    // and bank 5 are different accounts. Every type other than `Cashbox` is looked up among the
    // banks.
    return account.type == AccountType::Cashbox ? cashboxIds.contains(account.id)
                                                : bankIds.contains(account.id);
}

CommandStatus CommandStatus::fromJson(const Json &json)
{
    CommandStatus c;
    const Json &status = jr::at(json, "status");
    // A status that is no text becomes an empty one and matches none of the names below. At most
    // one flag is set, and an unknown status leaves all three false, so "not failed" does not mean
    // "succeeded".
    const std::string text = status.is_string() ? status.get_ref<const std::string &>() : std::string();
    c.succeeded = text == "succeeded";
    c.failed = text == "failed";
    // Every name a server gives a command it has started and not finished.
    c.inProgress = text == "in_progress" || text == "processing" || text == "running" || text == "started" ||
                   text == "pending";
    c.responseStatus = jr::in(jr::at(json, "response_status"));
    c.data = mapOrNone(jr::at(json, "data"));
    return c;
}

DraftInfo DraftInfo::fromJson(const Json &json)
{
    DraftInfo d;
    d.id = jr::s(jr::at(json, "id"));
    d.kind = jr::s(jr::at(json, "kind"));
    d.title = jr::s(jr::at(json, "title"));
    d.amount = jr::mn(jr::at(json, "amount"));
    d.version = jr::i(jr::at(json, "version"), 1);
    // The key is converted only when one was sent; otherwise the member keeps its default. Moving
    // it is fine, as `key` ends with this statement.
    if (auto key = jr::sn(jr::at(json, "idempotency_key")))
        d.idempotencyKey = draftKeyFromWire(std::move(*key));
    d.createdAt = jr::dt(jr::at(json, "created_at"));
    d.updatedAt = jr::dt(jr::at(json, "updated_at"));
    d.payload = mapOrNone(jr::at(json, "payload"));
    return d;
}

std::optional<AppUpdateInfo> AppUpdateInfo::fromConfig(const Json &config)
{
    const Json &apps = jr::at(config, "apps");
    if (!apps.is_object())
        return std::nullopt;
    const Json &offer = jr::at(apps, "orvanta");
    // The version is what makes an offer: without one the result is empty, even if a URL or build
    // number is present.
    if (jr::at(offer, "version").is_null())
        return std::nullopt;
    AppUpdateInfo a;
    a.version = jr::s(jr::at(offer, "version"));
    a.build = jr::i(jr::at(offer, "build"));
    a.url = jr::s(jr::at(offer, "url"));
    // Lower-cased so that letter case cannot upset a comparison with a lower-case hex digest.
    a.sha256 = jr::s(jr::at(offer, "sha256")).toLower();
    a.minBuild = jr::i(jr::at(offer, "min_build"));
    a.fileName = jr::s(jr::at(offer, "file_name"));
    a.fileExt = jr::s(jr::at(offer, "file_ext"));
    a.sizeBytes = jr::in(jr::at(offer, "size_bytes"));
    return a;
}

QString AppUpdateInfo::safeFileName() const
{
    // Anchored, so the whole name has to match and not just a part of it. The first character must
    // be a letter or digit, which refuses a name like ".profile".
    static const QRegularExpression allowed(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([A-Za-z0-9][A-Za-z0-9._()+\- ]*)")));
    const QString name = fileName.trimmed();
    // The pattern allows single dots, so ".." needs its own test. A refused name gives an empty
    // text, which the caller must treat as no usable name.
    if (name.isEmpty() || name.size() > 150 || name.contains(QStringLiteral("..")) ||
        !allowed.match(name).hasMatch())
        return {};
    // The pattern keeps separators out, but not Windows device names ("CON.exe") or trailing dots,
    // nor a name whose extension differs from the package: an installer (kind "exe", or no kind,
    // which the update service runs as one) must end in ".exe" whatever the server called it.
    const QString k = kind();
    const QString ext = (k.isEmpty() || k == u"exe") ? QStringLiteral("exe") : QString();
    // The `orv::` prefix is needed: inside this method the plain name finds the member, which
    // takes no arguments.
    return orv::safeFileName(name, ext, QStringLiteral("orvanta-setup"));
}

QString AppUpdateInfo::kind() const
{
    const QString ext = fileExt.toLower();
    // An extension stated by the server settles the matter; the endings below are only looked at
    // without one.
    if (!ext.isEmpty())
        return ext;
    // The URL stands in only when there is no file name. Lower-casing lets "Setup.EXE" match.
    const QString name = (fileName.isEmpty() ? url : fileName).toLower();
    if (name.endsWith(QStringLiteral(".appimage")))
        return QStringLiteral("appimage");
    // Both spellings give one kind, so callers need to compare with "tar.gz" only for names that
    // end this way.
    if (name.endsWith(QStringLiteral(".tar.gz")) || name.endsWith(QStringLiteral(".tgz")))
        return QStringLiteral("tar.gz");
    if (name.endsWith(QStringLiteral(".exe")))
        return QStringLiteral("exe");
    // An empty kind means the ending was not recognised; `safeFileName` then handles the package
    // like an "exe".
    return {};
}

} // namespace orv
