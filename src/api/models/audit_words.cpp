// How an audit row reads: its action, its object and its details in words, the same on the audit
// screen and in the file exported from it.

#include "api/models/audit_words.h"

#include "api/json_rules.h"
#include "api/models/security_records.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace orv {

namespace {

bool auditEmpty(const Json &v)
{
    return v.is_null() || (v.is_string() && v.get_ref<const std::string &>().empty()) ||
           (v.is_object() && v.empty()) || (v.is_array() && v.empty());
}

QString auditValue(const Json &v);

// The text of a table key when it has one, else the fallback.
QString auditText(const std::string &key, const QString &fallback)
{
    const QString text = orv::tr(key);
    return text == QString::fromStdString(key) ? fallback : text;
}

// A key's name as the user reads it ("amount" → "Сумма"); an unknown key stays as it came.
QString auditKey(const std::string &key)
{
    return auditText("f2g.audit.key." + key, QString::fromStdString(key));
}

// Keys whose value is an amount of money: an amount, a sum, what was counted or expected in a till, a
// difference and a balance.
bool auditMoneyKey(const std::string &key)
{
    const QString k = QString::fromStdString(key).toLower();
    return k.contains(u"amount") || k.contains(u"sum") || k == u"counted" || k == u"expected" ||
           k == u"difference" || k == u"balance";
}

// A day ("2026-12-16"), a month ("2026-12") or a moment as the wire writes it, in the reader's words on
// the firm's clock; anything else gives nothing.
std::optional<QString> auditWhen(const QString &text)
{
    static const QRegularExpression day(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    static const QRegularExpression month(QStringLiteral(R"(^(\d{4})-(\d{2})$)"));
    static const QRegularExpression moment(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2})"));
    if (day.match(text).hasMatch()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            return Fmt::date(d);
    }
    if (const QRegularExpressionMatch m = month.match(text); m.hasMatch()) {
        const int number = m.captured(2).toInt();
        if (number >= 1 && number <= 12)
            return Fmt::monthYear(m.captured(1).toInt(), number);
    }
    if (moment.match(text).hasMatch()) {
        const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
        if (at.isValid())
            return Fmt::dateTime(at);
    }
    return std::nullopt;
}

// An amount under a money key is written as an amount ("1250000.00" → "1 250 000,00"), a day or a
// month as the reader writes it, a yes or no as a word; a masked or other value stays as it came.
QString auditEntryValue(const std::string &key, const Json &v)
{
    if (auditMoneyKey(key) && (v.is_string() || v.is_number())) {
        if (const std::optional<Money> m = Money::tryParse(jr::textForm(v)))
            return Fmt::amount(*m);
    }
    if (v.is_boolean())
        return orv::tr(v.get<bool>() ? "f2g.audit.value.yes" : "f2g.audit.value.no");
    if (v.is_string()) {
        const std::string code = v.get<std::string>();
        const QString text = QString::fromStdString(code);
        if (const std::optional<QString> when = auditWhen(text))
            return *when;
        // A code the tables name ("channel": "call", "decision": "approved") reads as its name, a payment
        // method or a role as the app names it elsewhere; a text the server keeps coded, as its words.
        QString fallback = readableText(text);
        if (key == "method")
            fallback = auditText("method." + code, fallback);
        else if (key == "added" || key == "removed")
            fallback = auditText("b.adm.role." + code, fallback);
        else if (key == "event")
            fallback = auditText("ref.n.e." + code, fallback);
        return auditText("f2g.audit.value." + key + "." + code, fallback);
    }
    // A list of codes or days reads each as its own entry would.
    if (v.is_array()) {
        QStringList parts;
        for (const Json &e : v)
            parts << (e.is_object() ? auditValue(e) : auditEntryValue(key, e));
        return parts.join(QStringLiteral(", "));
    }
    return auditValue(v);
}

QString auditEntries(const Json &map, const QString &separator)
{
    QStringList parts;
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!auditEmpty(it.value()))
            parts << auditKey(it.key()) + QStringLiteral(": ") + auditEntryValue(it.key(), it.value());
    return parts.join(separator);
}

QString auditValue(const Json &v)
{
    if (v.is_object())
        return auditEntries(v, QStringLiteral(", "));
    if (v.is_array()) {
        QStringList parts;
        for (const Json &e : v)
            parts << auditValue(e);
        return parts.join(QStringLiteral(", "));
    }
    return jr::textForm(v);
}

} // namespace

std::vector<AuditDetail> auditDetailEntries(const Json &details)
{
    std::vector<AuditDetail> out;
    if (!details.is_object())
        return out;
    // The figures go first and the free text the user typed last, so what gives way to "…" (and stays
    // whole in the tooltip) is text, never an amount.
    for (const int pass : {0, 1, 2})
        for (auto it = details.begin(); it != details.end(); ++it) {
            const QString k = QString::fromStdString(it.key()).toLower();
            const bool figure = auditMoneyKey(it.key());
            const bool freeText = !figure && it.value().is_string() &&
                                  (k.contains(u"comment") || k.contains(u"reason") || k.contains(u"note") ||
                                   k.contains(u"description") || k.contains(u"purpose"));
            if (!((pass == 0 && figure) || (pass == 1 && !figure && !freeText) || (pass == 2 && freeText)))
                continue;
            // What names the object is the object column's; ids the entry also gives by name are left out.
            if (auditEmpty(it.value()) || it.key() == "object" || (it.key() == "user_ids" && details.contains("cashiers")))
                continue;
            out.push_back({auditKey(it.key()) + QStringLiteral(": ") + auditEntryValue(it.key(), it.value()), freeText});
        }
    return out;
}

QString auditDetails(const Json &details)
{
    QStringList parts;
    for (const AuditDetail &d : auditDetailEntries(details))
        parts << d.text;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString auditActionLabel(const AuditLogRow &row)
{
    if (!row.actionLabel.isEmpty())
        return readableText(row.actionLabel);
    return auditText("f2g.audit.action." + row.action.toStdString(), row.action);
}

QString auditObject(const AuditLogRow &row)
{
    if (row.entityType.isEmpty())
        return QStringLiteral("\u2014");
    const QString type = auditText("f2g.audit.entity." + row.entityType.toStdString(), row.entityType);
    // An object named as its own screen names it (a handover's number, a supplier's name) reads so;
    // otherwise by its id.
    QStringList name;
    if (const auto object = row.details.find("object"); object != row.details.end() && object->is_object())
        for (auto it = object->begin(); it != object->end(); ++it) {
            if (auditEmpty(it.value()))
                continue;
            // An approval reads by its subject; only without one by the kind of request it is.
            if (it.key() == "kind" && object->contains("subject") && !auditEmpty((*object)["subject"]))
                continue;
            if (it.key() == "kind" && it.value().is_string()) {
                const std::string kind = it.value().get<std::string>();
                // As the approvals screen names the kind of request.
                name << auditText("f2g.audit.value.kind." + kind,
                                  auditText("b.appr.kind." + kind, QString::fromStdString(kind)));
                continue;
            }
            // A number alone would not say what it counts: a plan's version is written with its word.
            if (it.key() == "version")
                name << auditKey(it.key()) + u' ' + auditEntryValue(it.key(), it.value());
            else
                name << auditEntryValue(it.key(), it.value());
        }
    if (!name.isEmpty())
        return type + u' ' + name.join(QStringLiteral(" \u00B7 "));
    // Without a name of its own, a record is known by the number its details give ("KR-1041"), and
    // only without one by its id.
    if (const auto number = row.details.find("number");
        number != row.details.end() && number->is_string() && !auditEmpty(*number))
        return type + u' ' + readableText(QString::fromStdString(number->get<std::string>()));
    return row.entityId ? type + QStringLiteral(" #") + QString::number(*row.entityId) : type;
}

} // namespace orv
