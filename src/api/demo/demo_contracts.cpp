#include "api/demo/demo_f2f.h"
#include "api/demo/demo_frame.h"
#include "api/models/bank_lines.h"

namespace orv {

std::optional<QString> demoContractNumberOf(const DemoFrame &, qint64) { return std::nullopt; }

std::vector<MatchSuggestion> demoContractSuggestions(const DemoFrame &, const QString &, const QDate &, const Money &,
                                                     const QString &)
{
    return {};
}

} // namespace orv
