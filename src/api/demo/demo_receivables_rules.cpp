#include "api/demo/demo_receivables_rules.h"

#include "api/enum_codes.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"

#include <QDateTime>
#include <QRegularExpression>

namespace orv {

namespace {

constexpr int kTemplateMaxPeriods = 120;

BigInt floorDivBig(const BigInt &a, const BigInt &b)
{
    BigInt q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        q -= 1;
    return q;
}

} // namespace

bool demoIsMonthText(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}")));
    if (!re.match(text).hasMatch())
        return false;
    const int month = text.mid(5, 2).toInt();
    return month >= 1 && month <= 12;
}

bool demoDayInRange(const QDate &day)
{
    return day.isValid() && day >= QDate(2000, 1, 1) && day <= QDate(2100, 12, 31);
}

std::optional<Money> demoPrepaidShare(const Money &total, qint64 months)
{
    if (months < 1)
        return std::nullopt;
    const BigInt count(months);
    BigInt share = total.minor() / count;
    if (total.minor() % count != 0)
        share += total.minor() < 0 ? -1 : 1;
    return Money::fromMinor(share);
}

std::vector<DemoTemplateMonth> demoTemplateMonths(const ExpenseTemplate &stored, const QDate &today)
{
    std::vector<DemoTemplateMonth> out;
    const QString currentMonth = Fmt::isoMonth(today.year(), today.month());
    const int startYear = stored.startMonth.left(4).toInt();
    const int startMonth = stored.startMonth.mid(5, 2).toInt();
    std::vector<Money> shares;
    const bool prepaid = stored.prepaidTotal && stored.prepaidMonths && *stored.prepaidMonths >= 1;
    if (prepaid)
        for (const auto &share : prepaidSchedule(*stored.prepaidTotal, *stored.prepaidMonths, stored.startMonth))
            shares.push_back(share.second);
    const QDate horizonMonth = QDate(today.year(), today.month(), 1).addMonths(3);
    const QDate horizon(horizonMonth.year(), horizonMonth.month(), 28);

    const QDate first(startYear, std::clamp(startMonth, 1, 12), 1);
    for (int i = 0; i < kTemplateMaxPeriods; ++i) {
        const QDate monthStart = first.addMonths(i);
        if (!monthStart.isValid())
            break;
        const QString period = Fmt::isoMonth(monthStart.year(), monthStart.month());
        if (stored.endMonth && period > *stored.endMonth)
            break;
        if (prepaid && std::size_t(i) >= shares.size())
            break;
        const QDate due(monthStart.year(), monthStart.month(), int(std::clamp<qint64>(stored.dayOfMonth, 1, 28)));
        if (due > horizon)
            break;
        DemoTemplateMonth m;
        m.index = i;
        m.period = period;
        m.due = due;
        m.amount = prepaid ? shares[std::size_t(i)] : stored.amount;
        m.dueNow = period < currentMonth || (period == currentMonth && today >= due);
        out.push_back(std::move(m));
    }
    return out;
}

ExpenseTemplate demoTemplateOut(const ExpenseTemplate &stored, const QDate &today,
                                const std::map<QString, std::pair<qint64, Money>> &recorded, bool withSchedule)
{
    ExpenseTemplate out = stored;
    const bool cancelled = stored.status == u"cancelled";
    out.active = !cancelled;
    out.status = cancelled ? QStringLiteral("cancelled") : QStringLiteral("active");
    out.schedule.clear();

    // A month is posted once the books recorded its expense: the expense's id and amount are the
    // schedule's, so "Recorded" counts expenses that are in the register.
    Money recognized;
    qint64 posted = 0;
    for (const DemoTemplateMonth &m : demoTemplateMonths(stored, today)) {
        const auto expense = recorded.find(m.period);
        const bool isPosted = expense != recorded.end();
        const Money amount = isPosted ? expense->second.second : m.amount;
        if (isPosted) {
            recognized += amount;
            ++posted;
        }
        if (withSchedule) {
            TemplatePeriod p;
            p.period = m.period;
            p.dueDate = firmMoment(m.due, QTime(0, 0));
            p.amount = amount;
            p.status = isPosted ? QStringLiteral("posted")
                                : (cancelled ? QStringLiteral("stopped") : QStringLiteral("planned"));
            if (isPosted)
                p.expenseId = expense->second.first;
            out.schedule.push_back(p);
        }
    }
    const bool prepaid = stored.prepaidTotal && stored.prepaidMonths && *stored.prepaidMonths >= 1;
    out.postedCount = posted;
    out.recognizedTotal = recognized;
    out.prepaidRemaining = prepaid ? std::optional<Money>(*stored.prepaidTotal - recognized) : std::nullopt;
    return out;
}

QString demoBaseFileName(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.mid(slash + 1).trimmed();
}

bool demoExtensionFits(const QString &fileName, const QString &mime)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (mime == u"application/pdf")
        return ext == u"pdf";
    if (mime == u"image/jpeg")
        return ext == u"jpg" || ext == u"jpeg";
    if (mime == u"image/png")
        return ext == u"png";
    if (mime == u"image/webp")
        return ext == u"webp";
    return false;
}

QString demoAttachmentKindLabel(const QString &kind)
{
    if (kind == u"receipt")
        return orv::tr("demo.att.receipt");
    if (kind == u"payment_order")
        return orv::tr("demo.att.paymentOrder");
    if (kind == u"supporting")
        return orv::tr("demo.att.supporting");
    if (kind == u"customer_message")
        return orv::tr("demo.att.customerMessage");
    if (kind == u"other")
        return orv::tr("demo.att.other");
    return kind;
}

DsoInfo demoDso(const Money &debtStart, const Money &debtEnd, const Money &sales, qint64 days)
{
    DsoInfo dso;
    dso.days = days;
    dso.avgAr = Money::fromMinor((debtStart + debtEnd).minor() / 2);
    dso.creditSales = sales;
    if (sales.isPositive()) {
        const BigInt r = (dso.avgAr->minor() * BigInt(days) * 10 + sales.minor() / 2) / sales.minor();
        const BigInt whole = r / 10;
        const BigInt tenth = r % 10;
        dso.value = QString::fromStdString(whole.str()) + u'.' + QString::fromStdString(tenth.str());
        dso.note = orv::tr("demo.dso.note");
    } else {
        dso.note = orv::tr("demo.dso.none");
    }
    return dso;
}

Money demoAgreedAdvance(const Money &orderTotal)
{
    // Tiyin × 3 / 1000 is soʻm × 0.3; halves away from zero, exactly, without a double.
    const BigInt scaled = orderTotal.minor() * 3;
    const BigInt half(500);
    BigInt wholeSom;
    if (scaled < 0)
        wholeSom = -((-scaled + half) / 1000);
    else
        wholeSom = (scaled + half) / 1000;
    const BigInt step(10000);
    const BigInt rounded = floorDivBig(wholeSom, step) * step;
    return Money::fromMinor(rounded * 100);
}

bool demoActTransitionAllowed(ReconStatus from, ReconStatus to)
{
    if (to != ReconStatus::Sent && to != ReconStatus::Confirmed && to != ReconStatus::Disputed)
        return false;
    switch (from) {
    case ReconStatus::Draft:
    case ReconStatus::Disputed:
        return true;
    case ReconStatus::Sent:
        return to != ReconStatus::Sent;
    case ReconStatus::Confirmed:
    case ReconStatus::Preview:
        return false;
    }
    return false;
}

QString demoClosingSide(const Money &closing)
{
    if (closing.isPositive())
        return QStringLiteral("counterparty_owes");
    if (closing.isNegative())
        return QStringLiteral("we_owe");
    return QStringLiteral("settled");
}

QString demoMethodLabel(PayMethod method)
{
    switch (method) {
    case PayMethod::Cash:
        return orv::tr("demo.method.cash");
    case PayMethod::Card:
        return orv::tr("demo.method.card");
    case PayMethod::Bank:
        return orv::tr("demo.method.bank");
    case PayMethod::Click:
        return QStringLiteral("Click");
    case PayMethod::Offset:
        return orv::tr("demo.method.offset");
    case PayMethod::Unset:
        break;
    }
    return code(method);
}

QString demoCollectionStage(qint64 daysOverdue)
{
    if (daysOverdue <= 7)
        return QStringLiteral("d1_7");
    if (daysOverdue <= 14)
        return QStringLiteral("d8_14");
    if (daysOverdue <= 30)
        return QStringLiteral("d15_30");
    if (daysOverdue <= 60)
        return QStringLiteral("d31_60");
    return QStringLiteral("d61_plus");
}

QString demoDocNumber(const QString &prefix, int year, qint64 sequence)
{
    return prefix + QString::number(year) + u'-' + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

} // namespace orv
