// The signed-in user's drafts kept in the secure store: what a form held when the window closed it from
// outside, and the drafts saved with Ctrl+S, offered again after the unlock or the next sign-in.
#include "session/session_controller.h"

#include "platform/spawn.h"
#include "session/secure_store.h"

#include <QLoggingCategory>
#include <QPointer>

namespace orv {

namespace {

Q_LOGGING_CATEGORY(lcDrafts, "orv.session.drafts")

Json draftsJson(const std::map<QString, Json> &drafts)
{
    Json out = Json::object();
    for (const auto &[key, map] : drafts)
        out[key.toStdString()] = map;
    return out;
}

} // namespace

QString SessionController::draftsStoreKey(qint64 userId)
{
    return QStringLiteral("orv.drafts.") + QString::number(userId);
}

void SessionController::keepDraft(qint64 userId, const QString &key, Json input)
{
    // Newer than any removal of the key.
    if (const auto gone = m_draftsGone.find(userId); gone != m_draftsGone.end())
        gone->second.remove(key);
    if (m_user && m_user->id == userId) {
        m_drafts.put(key, input);
        // The form is gone: its unsaved-changes mark must not leave the session busy.
        m_drafts.markDirty(key, false);
        // Written with the whole store once it was read (draftsChanged); until then straight into the kept ones.
        if (draftsLoaded())
            return;
    }
    Json change = Json::object();
    change[key.toStdString()] = std::move(input);
    spawn(mergeKeptDrafts(userId, std::move(change)), "keeping a form's input");
}

void SessionController::draftRemoved(const QString &key)
{
    if (!m_user)
        return;
    // A removed draft was taken back into its form, booked or thrown away: offered again it could be
    // booked twice. Until a write of the kept drafts without it went through, it is remembered as gone,
    // and a later read of the kept ones leaves it out.
    m_draftsGone[m_user->id].insert(key);
    if (draftsLoaded())
        return;
    // Not read yet: the kept ones are not written whole, so the removal goes into them by itself.
    Json change = Json::object();
    change[key.toStdString()] = nullptr;
    spawn(mergeKeptDrafts(m_user->id, std::move(change)), "removing a kept draft");
}

QCoro::Task<void> SessionController::mergeKeptDrafts(qint64 userId, Json changes)
{
    std::shared_ptr<AsyncMutex> lock = m_draftsLock;
    SecureStore &store = m_store;
    auto guard = co_await lock->lock();
    const QString storeKey = draftsStoreKey(userId);
    Json kept = Json::object();
    try {
        const std::optional<QString> text = co_await store.read(storeKey);
        if (text && !text->isEmpty()) {
            kept = Json::parse(text->toStdString(), nullptr, false);
            // A kept value that does not read is not written over.
            if (!kept.is_object()) {
                qCWarning(lcDrafts) << "kept drafts not read: they do not parse";
                co_return;
            }
        }
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().is_null())
                kept.erase(it.key());
            else
                kept[it.key()] = it.value();
        }
        if (kept.empty())
            co_await store.remove(storeKey);
        else
            co_await store.write(storeKey, QString::fromStdString(kept.dump()));
    } catch (const std::exception &e) {
        qCWarning(lcDrafts) << "a form's input not kept:" << e.what();
    }
}

QCoro::Task<void> SessionController::loadDrafts()
{
    if (!m_user || m_draftsUser == m_user->id)
        co_return;
    QPointer<SessionController> self(this);
    std::shared_ptr<AsyncMutex> lock = m_draftsLock;
    const qint64 userId = m_user->id;
    const quint64 epoch = m_epoch;
    auto guard = co_await lock->lock();
    if (!self || epoch != m_epoch || !m_user || m_user->id != userId || m_draftsUser == userId)
        co_return;
    std::optional<QString> text;
    try {
        text = co_await m_store.read(draftsStoreKey(userId));
    } catch (const std::exception &e) {
        // Not read: nothing is written over them in this session.
        qCWarning(lcDrafts) << "kept drafts not read:" << e.what();
        co_return;
    }
    if (!self || epoch != m_epoch || !m_user || m_user->id != userId)
        co_return;
    Json kept = text && !text->isEmpty() ? Json::parse(text->toStdString(), nullptr, false) : Json::object();
    if (!kept.is_object()) {
        qCWarning(lcDrafts) << "kept drafts not read: they do not parse";
        co_return;
    }
    const QSet<QString> gone = m_draftsGone.count(userId) ? m_draftsGone.at(userId) : QSet<QString>();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!m_drafts.peek(key) && !gone.contains(key))
            m_drafts.put(key, it.value());
    }
    m_draftsUser = userId;
    guard.release();
    draftsChanged();
}

void SessionController::draftsChanged()
{
    // Nothing is written before the kept drafts were read: they would be written over.
    if (!draftsLoaded())
        return;
    m_draftsDirty = true;
    if (!m_draftsSaving)
        spawn(saveDrafts(), "keeping the drafts");
}

QCoro::Task<void> SessionController::saveDrafts()
{
    QPointer<SessionController> self(this);
    std::shared_ptr<AsyncMutex> lock = m_draftsLock;
    m_draftsSaving = true;
    // One write at a time, each of the drafts as they are then: the last one written is the newest.
    while (m_draftsDirty && draftsLoaded()) {
        m_draftsDirty = false;
        const qint64 userId = *m_draftsUser;
        const QString text = QString::fromStdString(draftsJson(m_drafts.all()).dump());
        // The removals this write carries: once it went through, the kept drafts hold none of them.
        const QSet<QString> gone = m_draftsGone.count(userId) ? m_draftsGone.at(userId) : QSet<QString>();
        if (text == m_draftsSavedText && gone.isEmpty())
            continue;
        auto guard = co_await lock->lock();
        if (!self)
            co_return;
        if (!m_draftsUser || *m_draftsUser != userId)
            break;
        try {
            if (m_drafts.all().empty())
                co_await m_store.remove(draftsStoreKey(userId));
            else
                co_await m_store.write(draftsStoreKey(userId), text);
            if (!self)
                co_return;
            if (m_draftsUser == userId)
                m_draftsSavedText = text;
            if (const auto it = m_draftsGone.find(userId); it != m_draftsGone.end()) {
                it->second.subtract(gone);
                if (it->second.isEmpty())
                    m_draftsGone.erase(it);
            }
        } catch (const std::exception &e) {
            qCWarning(lcDrafts) << "drafts not kept:" << e.what();
        }
        if (!self)
            co_return;
    }
    m_draftsSaving = false;
}

} // namespace orv
