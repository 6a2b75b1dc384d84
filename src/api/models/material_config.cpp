/*
 * Reads the material request settings from the server's answer, builds the body that changes them,
 * and parses the markup a user types. Numbers in the answer are tested for kind and finiteness
 * before they are converted, so a value of another kind leaves its field empty.
 */
#include "api/models/material_config.h"

#include "api/json_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orv {

MaterialRequestConfig MaterialRequestConfig::fromJson(const Json &data)
{
    MaterialRequestConfig out;
    const Json &assignee = jr::at(data, "qv_assignee_id");
    if (assignee.is_number() && std::isfinite(assignee.get<double>()))
        out.assigneeId = jr::i(assignee);
    const Json &markup = jr::at(data, "markup_percent");
    if (markup.is_number() && std::isfinite(markup.get<double>())) {
        out.markupPercent = markup.get<double>();
        out.markupText = jr::textForm(markup);
    }
    const Json &candidates = jr::at(data, "candidates");
    if (candidates.is_array()) {
        for (const Json &c : candidates) {
            const Json &id = jr::at(c, "id");
            if (!id.is_number() || !std::isfinite(id.get<double>()))
                continue;
            const Json &name = jr::at(c, "name");
            out.candidates.push_back({jr::i(id), name.is_null() ? QString() : jr::textForm(name)});
        }
    }
    return out;
}

Json MaterialConfigChange::toJson() const
{
    Json j = Json::object();
    // No assignee is sent as an explicit null; the member is not left out.
    j["qv_assignee_id"] = assigneeId ? Json(*assigneeId) : Json();
    j["markup_percent"] = markupPercent;
    return j;
}

std::optional<double> parseMarkupPercent(const QString &text)
{
    // "12,5" becomes "12.5" and matches, while "-5", "1e3", ".5" and "12345" do not. "1000.5"
    // matches too and is refused only by the range test below.
    static const QRegularExpression grammar(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,4}(\\.[0-9]{1,4})?")));
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (!grammar.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 1000)
        return std::nullopt;
    return v;
}

} // namespace orv
