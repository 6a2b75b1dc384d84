/*
 * Stores interface preferences as type-tagged text and reads them back strictly by type. The
 * setters go through set(), which fills the memory map and, when there is a store, writes the
 * encoded text too. The getters go through get(), which prefers the store, decodes the text and
 * turns away a value of the wrong type, so that each getter can apply its own default.
 */
#include "session/app_prefs.h"

#include <QSettings>
#include <QStringList>

#include <cmath>

namespace orv {

namespace {

const QString kLang = QStringLiteral("ui.lang");
const QString kRememberMenu = QStringLiteral("ui.remember_menu");
const QString kWideMenu = QStringLiteral("ui.wide_menu");
const QString kRowHeight = QStringLiteral("ui.row_height");

// A stored value is "<tag>:<text>" so that its type survives every QSettings backend.
QString encode(const QVariant &value)
{
    // A type outside these four gives an empty string, which set() takes as "do not store". A
    // plain int is one of them, so whole numbers must arrive as qint64.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
    case QMetaType::LongLong:
        return QStringLiteral("int:") + QString::number(value.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits are enough for a finite double to read back as exactly the
        // same value.
        return QStringLiteral("real:") + QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QString:
        return QStringLiteral("text:") + value.toString();
    default:
        return {};
    }
}

// Reverses encode(). The split is at the first colon, so text may hold colons itself: "text:a:b"
// gives "a:b". A missing colon, an unknown tag or an unparsable value gives an invalid QVariant.
QVariant decode(const QVariant &stored)
{
    // An INI value edited by hand with unquoted commas comes back from QSettings as a string list,
    // not a string, and reads as absent.
    if (stored.typeId() != QMetaType::QString)
        return {};
    const QString raw = stored.toString();
    const qsizetype colon = raw.indexOf(u':');
    if (colon < 0)
        return {};
    const QStringView tag = QStringView(raw).left(colon);
    const QString text = raw.mid(colon + 1);
    bool ok = false;
    if (tag == u"bool") {
        if (text == u"true")
            return QVariant(true);
        if (text == u"false")
            return QVariant(false);
        return {};
    }
    if (tag == u"int") {
        const qint64 v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    if (tag == u"real") {
        const double v = text.toDouble(&ok);
        return ok && std::isfinite(v) ? QVariant(v) : QVariant();
    }
    if (tag == u"text")
        return QVariant(text);
    return {};
}

std::unique_ptr<QSettings> usable(std::unique_ptr<QSettings> store)
{
    // A store that can be read but not written is refused as well, so values never come from a
    // place that setters cannot update.
    if (!store || store->status() != QSettings::NoError || !store->isWritable())
        return nullptr;
    return store;
}

std::optional<qint64> asId(const QVariant &v)
{
    // toLongLong() on an invalid QVariant gives 0, which a caller could not tell from a stored id
    // of 0.
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

} // namespace

AppPrefs::AppPrefs(QObject *parent) : QObject(parent) {}

AppPrefs::AppPrefs(std::unique_ptr<QSettings> store, QObject *parent)
    : QObject(parent), m_store(usable(std::move(store)))
{
}

AppPrefs::~AppPrefs() = default;

std::unique_ptr<AppPrefs> AppPrefs::load()
{
    return std::make_unique<AppPrefs>(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                                  QStringLiteral("Orvanta"),
                                                                  QStringLiteral("orvanta")));
}

std::unique_ptr<AppPrefs> AppPrefs::loadFile(const QString &path)
{
    return std::make_unique<AppPrefs>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

QVariant AppPrefs::get(const QString &key, int type) const
{
    QVariant value;
    // A key present in the store is decided there, even when its value does not decode; the memory
    // map answers only for keys the store lacks.
    if (m_store && m_store->contains(key)) {
        value = decode(m_store->value(key));
    } else {
        const auto it = m_memory.find(key);
        if (it != m_memory.end())
            value = it->second;
    }
    // The type must match exactly, without conversion: "int:50" under the row height key is not
    // read as 50.0, and rowHeight() returns its default of 40.
    return value.typeId() == type ? value : QVariant();
}

void AppPrefs::set(const QString &key, const QVariant &value)
{
    m_memory[key] = value;
    if (m_store) {
        const QString encoded = encode(value);
        if (!encoded.isEmpty()) {
            m_store->setValue(key, encoded);
            // Writes the change out now instead of waiting for the later flush QSettings does by
            // itself.
            m_store->sync();
        }
    }
    Q_EMIT changed();
}

std::optional<QString> AppPrefs::lang() const
{
    const QVariant v = get(kLang, QMetaType::QString);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void AppPrefs::setLang(const QString &code)
{
    set(kLang, QVariant(code));
}

bool AppPrefs::rememberWideMenu() const
{
    // An unset key gives an invalid QVariant, whose toBool() is false.
    return get(kRememberMenu, QMetaType::Bool).toBool();
}

void AppPrefs::setRememberWideMenu(bool remember)
{
    set(kRememberMenu, QVariant(remember));
}

bool AppPrefs::wideMenu() const
{
    // The stored width is hidden, not erased, while remembering is off, so switching it on again
    // brings back the last value.
    return rememberWideMenu() && get(kWideMenu, QMetaType::Bool).toBool();
}

void AppPrefs::setWideMenu(bool wide)
{
    set(kWideMenu, QVariant(wide));
}

double AppPrefs::rowHeight() const
{
    const QVariant v = get(kRowHeight, QMetaType::Double);
    return v.isValid() ? v.toDouble() : kDefaultRowHeight;
}

void AppPrefs::setRowHeight(double height)
{
    set(kRowHeight, QVariant(height));
}

std::optional<qint64> AppPrefs::lastCategory(const QString &form) const
{
    return asId(get(QStringLiteral("form.last_category.") + form, QMetaType::LongLong));
}

void AppPrefs::setLastCategory(const QString &form, qint64 id)
{
    set(QStringLiteral("form.last_category.") + form, QVariant(id));
}

std::optional<qint64> AppPrefs::lastAccount(const QString &form) const
{
    return asId(get(QStringLiteral("form.last_account.") + form, QMetaType::LongLong));
}

void AppPrefs::setLastAccount(const QString &form, qint64 id)
{
    set(QStringLiteral("form.last_account.") + form, QVariant(id));
}

QList<qint64> AppPrefs::meetingsSeen(qint64 userId) const
{
    QList<qint64> ids;
    const QVariant v = get(QStringLiteral("meetings.seen.") + QString::number(userId), QMetaType::QString);
    if (!v.isValid())
        return ids;
    // "3,x,7" gives 3 and 7. An empty string splits into one empty piece, which does not parse, so
    // a saved empty list reads back empty.
    const QStringList pieces = v.toString().split(u',');
    for (const QString &piece : pieces) {
        bool ok = false;
        const qint64 id = piece.toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

void AppPrefs::setMeetingsSeen(qint64 userId, const QList<qint64> &ids)
{
    // The ids are kept as one text value: 3 and 7 become "text:3,7". An empty list becomes
    // "text:", which is not empty once encoded and so still replaces an older list.
    QStringList pieces;
    pieces.reserve(ids.size());
    for (qint64 id : ids)
        pieces.append(QString::number(id));
    set(QStringLiteral("meetings.seen.") + QString::number(userId), QVariant(pieces.join(u',')));
}

} // namespace orv
