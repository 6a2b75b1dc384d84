#include "api/demo/demo_f2f.h"
#include "api/demo/demo_frame.h"

namespace orv {

// Stand-ins until the approvals queue lands.
void demoF2fSeed(DemoFrame &d)
{
    if (d.f2f.seeded)
        return;
    d.f2f.seeded = true;
    demoSeedBank(d);
}

std::optional<QDate> demoParseDay(const QString &text)
{
    const QDate iso = QDate::fromString(text.trimmed(), Qt::ISODate);
    return iso.isValid() ? std::optional<QDate>(iso) : std::nullopt;
}

Json demoGated(DemoFrame &d, const DemoGateRequest &request, std::function<Json()> command)
{
    d.gate(request);
    return command();
}

} // namespace orv
