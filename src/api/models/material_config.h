#pragma once

#include "api/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace orv {

// A user who may be made responsible for the material requests.
struct MaterialCandidate
{
    qint64 id = 0;
    QString name;

    friend bool operator==(const MaterialCandidate &, const MaterialCandidate &) = default;
};

// Who marks approved material requests as sent to the factory and prices them, and the markup.
struct MaterialRequestConfig
{
    std::optional<qint64> assigneeId;
    // The markup as the server holds it; none when it sent none (the form then offers 10).
    std::optional<double> markupPercent;
    // The server's own text form of the markup ("12.5", "10"), empty when none.
    QString markupText;
    std::vector<MaterialCandidate> candidates;

    // The answer's data object; a null or missing member counts as absent, a fractional id is cut,
    // candidates without a numeric id are dropped, and a name of another kind shows its text form.
    static MaterialRequestConfig fromJson(const Json &data);
};

// The PUT body: {"qv_assignee_id": id or null, "markup_percent": number}.
struct MaterialConfigChange
{
    std::optional<qint64> assigneeId;
    double markupPercent = 10;

    Json toJson() const;
};

// The markup a user typed: a decimal comma reads as a point; only a plain finite decimal number from
// 0 to 1000 is accepted. Anything else is none, so the form refuses it instead of sending a default.
std::optional<double> parseMarkupPercent(const QString &text);

} // namespace orv
