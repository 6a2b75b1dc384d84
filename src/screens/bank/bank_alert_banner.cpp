/*
 * Shows a red strip while a bank account's statement and the books disagree. A zero timer set in
 * the constructor starts the load, which keeps only the alerts active at the start of the given
 * day, and the strip is built from that list alone. The state is settled before loaded() goes out,
 * so a listener can read active() and isLoaded() at once.
 */
#include "screens/bank/bank_alert_banner.h"

#include "api/models/accountant.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/bank/bank_rules.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/tone.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// The strip itself: the danger tone's soft colour with a faint border, the warning icon at the left.
class AlertStrip final : public QWidget
{
public:
    AlertStrip() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = toneStrong(Tone::Danger);
        border.setAlpha(90);
        p.setPen(QPen(border, 1));
        p.setBrush(toneSoft(Tone::Danger));
        // The half-pixel inset keeps the whole 1 px pen inside the widget: at width 300 the
        // outline's centre runs from 0.5 to 299.5, so its outer half is not cut off at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        paintGlyph(p, Glyph::WarningTriangle, QRectF(14, 14, 22, 22), toneStrong(Tone::Danger));
    }
};

} // namespace

BankAlertBanner::BankAlertBanner(OrvApi *api, QDate today, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_today(today)
    , m_onOpen(std::move(onOpen))
    , m_column(lay::column(this, 0))
{
    setObjectName(QStringLiteral("bank-alerts"));
    hide();
    QPointer<BankAlertBanner> self(this);
    // The load waits for the next turn of the event loop, which gives the creator time to connect
    // to loaded() first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            spawn(self->load(), "load the bank alerts");
    });
}

// Defined here because the header only forward-declares BankAlert, and destroying the vector of
// them needs the full type.
BankAlertBanner::~BankAlertBanner() = default;

QCoro::Task<> BankAlertBanner::load()
{
    // The banner can be destroyed while the request is out, so after the await its members may be
    // touched only once self has been checked.
    QPointer<BankAlertBanner> self(this);
    OrvApi *api = m_api;
    const QDateTime today = m_today.startOfDay();
    std::vector<BankAlert> alerts;
    try {
        alerts = co_await api->bankAlerts();
    } catch (const std::exception &) {
        // A banner that cannot read its alerts says nothing.
        if (self) {
            // A failed read still counts as loaded. m_active is empty and the widget has been
            // hidden since the constructor, so no rebuild is needed.
            m_loaded = true;
            Q_EMIT loaded();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_active.clear();
    for (BankAlert &a : alerts)
        if (a.activeAt(today))
            m_active.push_back(std::move(a));
    m_loaded = true;
    rebuild();
    Q_EMIT loaded();
}

void BankAlertBanner::rebuild()
{
    lay::clear(m_column, {.now = true});
    if (m_active.empty()) {
        hide();
        return;
    }
    auto *strip = new AlertStrip;
    strip->setObjectName(QStringLiteral("bank-alert-banner"));
    auto *row = new QHBoxLayout(strip);
    // The icon is painted from x = 14 to 36, so a left margin of 48 leaves 12 px between it and
    // the text.
    row->setContentsMargins(48, 12, 14, 12);
    row->setSpacing(Space::kL);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    const BankAlert &first = m_active.front();
    auto *headline = new PlainLabel(
        orv::tr("acc.bank.alert", {{"sum", Fmt::som(first.difference.abs())}}),
        Tx::bodyStrong().withColor(toneText(Tone::Danger)));
    headline->setObjectName(QStringLiteral("bank-alert-text"));
    headline->setWordWrap(true);
    texts->addWidget(headline);
    for (std::size_t i = 0; i < m_active.size() && i < 3; ++i) {
        const BankAlert &a = m_active[i];
        auto *detail = new PlainLabel(
            orv::tr("acc.bank.alert.detail", {{"account", alertAccountText(a.account, a.firm)},
                                              {"date", a.asOf ? Fmt::date(*a.asOf) : QStringLiteral("—")},
                                              {"statement", Fmt::som(a.statementBalance)},
                                              {"system", Fmt::som(a.systemBalance)}}),
            Tx::caption().withColor(toneText(Tone::Danger)));
        detail->setObjectName(QStringLiteral("bank-alert-detail-") + QString::number(i));
        detail->setWordWrap(true);
        texts->addWidget(detail);
    }
    if (const int more = alertMoreCount(int(m_active.size())); more > 0) {
        auto *moreLine = new PlainLabel(orv::tr("acc.bank.alert.more", {{"n", QString::number(more)}}),
                                        Tx::caption());
        moreLine->setObjectName(QStringLiteral("bank-alert-more"));
        texts->addWidget(moreLine);
    }
    row->addLayout(texts, 1);
    if (m_onOpen) {
        // The button keeps its own copy of the callback, so a press does not read the banner's
        // member.
        const auto open = m_onOpen;
        row->addWidget(Btn::secondary(orv::tr("acc.bank.alert.open"),
                                      {.dense = true,
                                       .icon = Glyph::ArrowForward,
                                       .key = QStringLiteral("bank-alert-open"),
                                       .onPressed = [open] { open(); }}),
                       0, Qt::AlignVCenter);
    }
    m_column->addWidget(strip);
    m_column->addSpacing(14);
    show();
}

} // namespace orv
