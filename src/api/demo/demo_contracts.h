#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

class DemoFrame;
struct ContractRow;

// One contract of the demo, derived from one customer order of the seed.
struct DemoContract
{
    qint64 id = 0;
    qint64 orderId = 0;
    // "SH-" + year + "-" + the sequence within the year, five digits.
    QString number;
    int version = 1;
    int versionsCount = 1;
    // "ready" or "failed".
    QString pdfStatus;
    QDateTime date;
    QDateTime firstDate;
    bool cancelled = false;
};

// A strict contract reference in a text: "SH-2026-00012", "sh 2026/12", ... (letters SH, a year
// 19xx or 20xx, a hyphen or slash, the sequence). None when the sequence is zero.
struct DemoContractRef
{
    int year = 0;
    qint64 sequence = 0;
};
std::optional<DemoContractRef> demoContractRef(const QString &text);

// A loose reference: "12-sonli shartnoma", "договор № 12", ... The number as written and the
// matched text, trimmed.
struct DemoLooseContractRef
{
    qint64 number = 0;
    QString text;
};
std::optional<DemoLooseContractRef> demoLooseContractRef(const QString &text);

// The contracts of the seed's orders (derived on first use and kept), and one as a list row.
const std::vector<DemoContract> &demoContracts(const DemoFrame &d);
ContractRow demoContractRow(const DemoFrame &d, const DemoContract &contract);

} // namespace orv
