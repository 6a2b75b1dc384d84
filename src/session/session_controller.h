#pragma once

#include "api/api_error.h"
#include "api/book_changes.h"
#include "api/models/capabilities.h"
#include "api/models/session.h"
#include "session/async_mutex.h"
#include "session/draft_store.h"
#include "session/held_writes.h"
#include "session/pending_command.h"
#include "session/pending_commands.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace orv {

class OrvApi;
class SecureStore;
class ServerPinService;
struct FaceRequirement;
struct FaceTicket;
struct FirmInfo;

// The stages of the window, in the order the root view's screen table uses.
enum class SessionStage {
    Starting,       // start-up has not finished
    StorageMissing, // the OS secure store does not work; nothing else can happen
    LoggedOut,      // no server session: the login screen
    TwoFactor,      // the password was accepted; a second factor is wanted
    TotpSetup,      // the server demands an authenticator before it issues a session
    PinSetup,       // signed in; this device has no PIN yet (or a forgotten one is replaced)
    Locked,         // signed in; the device PIN must be entered
    Unlocked,       // the window is open: the shell
    Blocked,        // the server blocked the account: a notice
    ZarviSetup,     // the staff-app security mode lacks this device's PIN or the user's face
};

// "starting", "storageMissing", … for logs and tests.
QString stageCode(SessionStage stage);

// The one state machine of the client's security model: it alone moves the stage, holds the
// signed-in user, the capabilities, the device identity, the chosen firm, the online and busy states,
// and runs money writes through the stored-commands protocol. Screens call its operations and rebuild
// on changed(); they never set a stage themselves.
//
// Secrets: the password of the last sign-in is kept in memory only until a PIN is set; nothing here
// logs a password, PIN, token, ticket or code.
class SessionController final : public QObject
{
    Q_OBJECT

public:
    using FaceHook = std::function<QCoro::Task<std::optional<FaceTicket>>(FaceRequirement)>;

    // Stored money commands and the secrets of the session live under these keys.
    static constexpr const char *kDeviceUidKey = "orv.device_uid";
    static constexpr const char *kTokenKey = "orv.token";
    static constexpr const char *kUserKey = "orv.user";

    SessionController(OrvApi &api, SecureStore &store, QObject *parent = nullptr);
    ~SessionController() override;

    OrvApi &api() const { return m_api; }
    SecureStore &store() const { return m_store; }
    DraftStore &drafts() { return m_drafts; }

    SessionStage stage() const { return m_stage; }
    const std::optional<UserInfo> &user() const { return m_user; }
    const Capabilities &caps() const { return m_caps; }
    // Stores new capabilities and settles the firm (one firm is chosen by itself; a chosen firm that
    // is no longer listed is dropped). Does not notify changed().
    void setCaps(Capabilities caps);
    const std::optional<QString> &deviceUid() const { return m_deviceUid; }
    // The PIN service of the last learnt PIN state, or null before one is known.
    ServerPinService *pin() const { return m_pin.get(); }
    // The message the next stage screen shows: the translated notice key, else the notice text.
    std::optional<QString> notice() const;
    // A raw text (clears the key); none clears both.
    void setNotice(std::optional<QString> text);
    // The login name of the last sign-in attempt in this process, trimmed (prefills the login).
    const std::optional<QString> &username() const { return m_username; }
    bool hasChallenge() const { return m_challenge.has_value(); }
    // The pending two-factor sign-in's challenge (a recovery-code sign-in sends it too).
    const std::optional<QString> &challenge() const { return m_challenge; }
    // The password of a sign-in in this process is held (the PIN set-up then does not ask for it).
    bool holdsPassword() const { return m_password.has_value(); }
    bool pinResetRequested() const { return m_pinResetRequested; }
    std::optional<QDateTime> lastActivity() const { return m_lastActivity; }
    bool faceMissing() const { return m_faceMissing; }
    bool canPriceSupplies() const { return m_canPriceSupplies; }
    bool refreshingCaps() const { return m_refreshingCaps; }
    int busy() const { return m_busy; }
    bool online() const { return m_online; }
    std::optional<qint64> firmId() const { return m_firmId; }

    // The face check the unlock runs when the server demands one (bound at start).
    void setFaceHook(FaceHook hook) { m_faceHook = std::move(hook); }

    bool zarviPinMode() const;
    bool zarviFaceMissing() const;
    bool securityMissing() const;
    // The computer's name and its system family, "ACCOUNTS-1 (Windows)"; "ORV-PC (…)" when the name
    // cannot be read.
    static QString deviceName();

    // --- Start-up, sign-in, PIN set-up, end of a session.

    // Start-up: probe the store, restore the device identity and a stored session. Any store failure
    // on the way ends in storageMissing.
    QCoro::Task<void> start();
    // Throws ApiError on refusal (the stage does not change).
    QCoro::Task<void> login(QString login, QString password);
    QCoro::Task<void> verifyTwoFactor(QString code);
    QCoro::Task<void> completeWithLogin(LoginResult result);
    void cancelTwoFactor();
    QCoro::Task<void> completeTotpSetup(std::optional<LoginResult> result);
    void cancelTotpSetup(std::optional<QString> message = std::nullopt,
                         std::optional<QString> messageKey = std::nullopt);
    // First or replacement PIN; the current password defaults to the one of the last sign-in.
    QCoro::Task<void> setPin(QString pin, QString confirmation, std::optional<QString> currentPassword = std::nullopt);
    void setOnline(bool online);
    void reauthForPin(std::optional<QString> reason = std::nullopt);
    void forgotPin();
    void cancelPinReset();
    // The staff-mode set-up screen's "check again": whether something is still missing.
    QCoro::Task<bool> recheckSecurity();
    void switchAccount();
    void logout();
    void expire();
    void accountBlocked();
    void acknowledgeBlocked();

    // --- Locked and unlocked.

    // Unlocks with the device PIN (running the face check when the server demands one) and acts on
    // the outcome; returns it for the lock screen.
    QCoro::Task<UnlockResult> unlock(QString pin);
    // Checks the PIN again inside the open window before a sensitive action.
    QCoro::Task<UnlockResult> confirmPin(QString pin);
    // Closes the window (only while unlocked): the stage moves at once, then the server is told.
    void lock(std::optional<QString> reason = std::nullopt, std::optional<QString> reasonKey = std::nullopt);
    // Every key or pointer event while unlocked; extends the unlock at most once a minute.
    void onUserActivity();
    // One at a time, only while unlocked; notifies only when what screens read has changed. Asked while
    // one is on its way, it reads once more after that one (however many asked meanwhile) and returns
    // when that read has ended.
    QCoro::Task<void> refreshCapabilities();
    // The application came back to the foreground.
    QCoro::Task<void> verifyWithServer();
    // A request was refused with 403: at most one capabilities refresh per 5 s.
    void onForbidden();
    // The chosen firm of the capabilities' firm list, or none.
    std::optional<FirmInfo> firm() const;
    // None is "all firms": reads then carry no firm.
    void selectFirm(std::optional<qint64> id);
    bool accountInFirm(const AccountRef &account) const;
    // A money command is in flight or a guarded dialog is open.
    bool isBusy() const;
    // Counts a write that is still being prepared (its earlier held writes met) as busy, like one in
    // flight; each hold is released once.
    void holdBusy();
    void releaseBusy();

    // --- Money commands. Sending, the stored commands and the held writes are the keyed-write piece's
    // (KeyedWrite, the one friend): what is public here names no key.

    // The signed-in user's own stored commands, each asked about at the server one after the other.
    // Throws the secure store's failure when the stored commands cannot be read.
    QCoro::Task<std::vector<PendingOutcome>> checkPending();
    // Asks the server again about a command checkPending offered (Unknown for one it did not offer).
    QCoro::Task<PendingState> recheckPending(OfferedCommand command);
    // Removes an own stored command that checkPending offered; others throw PendingCommandError (State).
    QCoro::Task<void> discardPending(OfferedCommand command);
    // Where every write the server confirmed announces the books it touched (booksTouchedBy).
    BookChanges &books() { return m_books; }
    // Reads the signed-in user's held writes kept by an earlier run (once per session): a write whose
    // answer was lost before a restart is held as it was. False without a user, and while the kept list
    // could not be read: it is then left as it is in the store (nothing is written over it), and the next
    // call reads again.
    QCoro::Task<bool> loadHeld();

    // --- Kept drafts. The draft store's drafts belong to the signed-in user and are kept in the secure
    // store under that user ("orv.drafts." + the user's id), so a form's input survives a lock, a
    // sign-out and a restart, and is offered again only to the user who typed it.
    static QString draftsStoreKey(qint64 userId);
    // Keeps the input of a form the window closes from outside (a lock, a sign-out, the end of the
    // session, a change of language) for `userId`, as a saved draft is kept: in the draft store while
    // that user is signed in (its unsaved-changes mark under `key` goes), and in the secure store.
    void keepDraft(qint64 userId, const QString &key, Json input);
    // Reads the signed-in user's kept drafts into the draft store, once per session; a draft already in
    // the store is newer and stays. Run when the window unlocks.
    QCoro::Task<void> loadDrafts();
    // The kept drafts were read for the signed-in user, and are written back on every change.
    bool draftsLoaded() const { return m_user && m_draftsUser == m_user->id; }


Q_SIGNALS:
    // The controller's own notification: the stage and what stage screens read.
    void changed();
    void busyChanged(int busy);
    void onlineChanged(bool online);
    void firmIdChanged();

private:
    // The keyed-write piece sends every write, keeps the stored commands and the held writes, and asks
    // the server about a key: no other code reaches a key's text here.
    friend class KeyedWrite;

    // Runs a money write: counts it as busy and, when `pending` is given, stores it (stamped with the
    // time and the signed-in user) before the call, then removes it on a final answer and keeps it when
    // the answer was lost (network failure, time-out) or the server failed (500 and above). A command
    // is never stored without a user. Returns the call's result or rethrows its failure unchanged.
    template<class Call>
    auto money(Call call, std::optional<PendingCommand> pending = std::nullopt)
        -> std::invoke_result_t<Call &>;
    PendingCommands &pending() { return m_pending; }
    // The signed-in user's own resendable command that checkPending offered, as the store keeps it.
    // Throws PendingCommandError (State) when there is none, and when the store cannot be read.
    QCoro::Task<PendingCommand> storedCommand(OfferedCommand offered);
    // Asks the server about one write by its key: Done or Approval (its stored command is removed),
    // NotDone (no record, or it failed), Processing (still running) or Unknown (the question failed).
    QCoro::Task<PendingState> checkCommand(QString key);
    // The stored command of a write that the server did not carry out and that its form let go; kept
    // while a send under its key is on its way.
    QCoro::Task<void> forgetCommand(QString key);
    // Writes with an unclear end, held until a definite answer beyond the form that sent them.
    HeldWrites &heldWrites() { return m_held; }
    // Writes the held writes as they are now; false when the store did not take them (the caller sends
    // nothing it could not find again after a restart).
    QCoro::Task<bool> keepHeldNow();

    template<class T>
    QCoro::Task<T> runMoney(std::function<QCoro::Task<T>()> call, std::optional<PendingCommand> pending);

    // Stamps and stores a command; the key to settle later, or none when nothing was stored.
    QCoro::Task<std::optional<QString>> beginMoney(std::optional<PendingCommand> pending);
    // `epoch`: the session's when the write began; a write that ends in another session leaves its held
    // writes alone (they are the session's of another sign-in).
    QCoro::Task<void> endMoney(std::optional<QString> key, std::exception_ptr failure, quint64 epoch);

    void go(SessionStage stage);
    void noticeTr(const char *key);
    void clearNotice();
    QCoro::Task<void> purgeLegacyLocalPin();
    QCoro::Task<void> refreshDevice();
    void startTotpSetup(const LoginResult &result);
    QCoro::Task<void> afterAuth(LoginResult result);
    QCoro::Task<void> reloadCaps();
    QCoro::Task<void> onUnlocked(quint64 epoch);
    QCoro::Task<void> loadSupplyPricing();
    QCoro::Task<UnlockResult> unlockWithFace(std::shared_ptr<ServerPinService> pin, QString pinText,
                                             UnlockResult result);
    QCoro::Task<void> extendUnlock();
    QCoro::Task<void> storeSessionSecrets(QString token);
    void purge(bool serverLogout);
    void storageFailed(const std::exception &e);
    bool owns(const PendingCommand &command) const;
    void heldChanged();
    QCoro::Task<void> saveHeld();
    void draftsChanged();
    QCoro::Task<void> saveDrafts();
    QCoro::Task<void> mergeKeptDrafts(qint64 userId, Json changes);
    void draftRemoved(const QString &key);
    QString deviceUidOrEmpty() const { return m_deviceUid.value_or(QString()); }

    OrvApi &m_api;
    SecureStore &m_store;
    PendingCommands m_pending;
    HeldWrites m_held;
    DraftStore m_drafts;
    BookChanges m_books;

    SessionStage m_stage = SessionStage::Starting;
    std::optional<UserInfo> m_user;
    Capabilities m_caps;
    std::optional<QString> m_deviceUid;
    std::shared_ptr<ServerPinService> m_pin;
    std::optional<QString> m_noticeText;
    std::optional<QString> m_noticeKey;
    std::optional<QString> m_challenge;
    std::optional<QString> m_password;
    std::optional<QString> m_username;
    std::optional<QDateTime> m_lastActivity;
    bool m_pinResetRequested = false;
    int m_busy = 0;
    bool m_online = true;
    FaceHook m_faceHook;
    bool m_faceMissing = false;
    bool m_canPriceSupplies = false;
    std::optional<qint64> m_firmId;
    bool m_refreshingCaps = false;
    // Capabilities reads one at a time: how many started and ended, so a refresh asked during one knows
    // whether a read that began after its asking has ended.
    std::shared_ptr<AsyncMutex> m_capsLock;
    quint64 m_capsStarted = 0;
    quint64 m_capsEnded = 0;
    std::optional<QDateTime> m_lastForbidden;
    // Counts the ends of sessions: work that started in an earlier session drops its answer.
    quint64 m_epoch = 0;
    // The user whose held writes m_held holds (read from the store, and written back on each change).
    std::optional<qint64> m_heldUser;
    bool m_heldLoading = false;
    bool m_heldSaving = false;
    bool m_heldDirty = false;
    // Whether the last write of the kept list went through.
    bool m_heldSaved = true;
    // The user whose kept drafts the draft store holds (read from the store, written back on change).
    std::optional<qint64> m_draftsUser;
    bool m_draftsSaving = false;
    bool m_draftsDirty = false;
    QString m_draftsSavedText;
    // Per user, the drafts removed since the kept ones were last written whole: a read of the kept ones
    // leaves them out (a draft taken back, booked or deleted is never offered again). Kept across the
    // sessions of this run, as the kept drafts are.
    std::map<qint64, QSet<QString>> m_draftsGone;
    // One read-modify-write of a user's kept drafts at a time.
    std::shared_ptr<AsyncMutex> m_draftsLock;
    // The keys of the commands checkPending offered, by the number it gave each.
    std::map<int, QString> m_offered;
    int m_nextOffer = 0;
};

// The default capabilities, in force until the server's first answer is stored.
Capabilities defaultCapabilities();

namespace detail {
template<class T>
struct TaskValue;
template<class T>
struct TaskValue<QCoro::Task<T>>
{
    using type = T;
};
} // namespace detail

template<class Call>
auto SessionController::money(Call call, std::optional<PendingCommand> pending) -> std::invoke_result_t<Call &>
{
    using T = typename detail::TaskValue<std::invoke_result_t<Call &>>::type;
    return runMoney<T>(std::function<QCoro::Task<T>()>(std::move(call)), std::move(pending));
}

template<class T>
QCoro::Task<T> SessionController::runMoney(std::function<QCoro::Task<T>()> call, std::optional<PendingCommand> pending)
{
    const quint64 epoch = m_epoch;
    const std::optional<QString> stored = co_await beginMoney(std::move(pending));
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await call();
        } catch (...) {
            failure = std::current_exception();
        }
        co_await endMoney(stored, failure, epoch);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await call());
        } catch (...) {
            failure = std::current_exception();
        }
        co_await endMoney(stored, failure, epoch);
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

} // namespace orv
