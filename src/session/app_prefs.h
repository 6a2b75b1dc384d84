#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

class QSettings;

namespace orv {

// The user's interface preferences and a few remembered form choices. Values live in QSettings when it
// could be opened, else in memory for the run. Each value is stored with its type, since QSettings
// backends do not keep an int apart from a real: a value of another type reads as absent and the
// default applies.
class AppPrefs final : public QObject
{
    Q_OBJECT

public:
    // Memory only.
    explicit AppPrefs(QObject *parent = nullptr);
    // Backed by the given settings; a null or unusable store gives memory only.
    explicit AppPrefs(std::unique_ptr<QSettings> store, QObject *parent = nullptr);
    ~AppPrefs() override;

    // The platform's preferences store of the current user; memory only when it cannot be opened.
    static std::unique_ptr<AppPrefs> load();
    // The preferences in an INI file at `path` (tests, portable runs); memory only when unusable.
    static std::unique_ptr<AppPrefs> loadFile(const QString &path);

    bool persistent() const { return m_store != nullptr; }

    // "ui.lang": "uz", "ru" or "en"; none when never set.
    std::optional<QString> lang() const;
    void setLang(const QString &code);

    // "ui.remember_menu".
    bool rememberWideMenu() const;
    void setRememberWideMenu(bool remember);

    // "ui.wide_menu": the stored value only while the menu width is remembered, else false.
    bool wideMenu() const;
    void setWideMenu(bool wide);

    // "ui.row_height" in logical pixels; 40 when unset.
    static constexpr double kDefaultRowHeight = 40.0;
    double rowHeight() const;
    void setRowHeight(double height);

    // "form.last_category." + form and "form.last_account." + form.
    std::optional<qint64> lastCategory(const QString &form) const;
    void setLastCategory(const QString &form, qint64 id);
    std::optional<qint64> lastAccount(const QString &form) const;
    void setLastAccount(const QString &form, qint64 id);

    // "meetings.seen." + user id: meeting ids in stored order; unreadable pieces are skipped.
    QList<qint64> meetingsSeen(qint64 userId) const;
    void setMeetingsSeen(qint64 userId, const QList<qint64> &ids);

Q_SIGNALS:
    // Once per setter call, also when the value did not change.
    void changed();

private:
    // The value under the key when it holds the asked type (QMetaType id), else an invalid QVariant.
    QVariant get(const QString &key, int type) const;
    void set(const QString &key, const QVariant &value);

    std::unique_ptr<QSettings> m_store;
    std::map<QString, QVariant> m_memory;
};

} // namespace orv
